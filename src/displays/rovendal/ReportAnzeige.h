#pragma once
// The report display's paging, without widgets: TimerReadReport polls the
// queue every 5 s and shows the oldest report, or the last one again when
// nothing new came; a show pages through the report on its own timer (top
// of a page, its bottom, the next page, each after the page pause; the last
// page from its top only), closes it and waits the report pause before the
// poll runs again.
//
// One show at a time: the poll timer is off while a show runs and is
// switched on only at its end, so neither the poll nor the settings dialog
// can start a second show inside the first. The pauses are taken when a show
// starts; a change applies from the next report on. A report id without a
// usable row (none, or a stored stream the report layer refuses) shows
// nothing and the poll goes on.
#include "displays/Datagrams.h"
#include "displays/Receiver.h"
#include "displays/Timers.h"
#include "report/PreparedReport.h"

#include <functional>
#include <memory>
#include <optional>

namespace rovendal {

// Settings under Software\Zelvo\ReportAnzeige.
struct ReportEinstellungen {
    int reportPause = 10000; // ms after a report
    int seitenPause = 10000; // ms per half page
    quint16 port = displays::kDefaultReportPort;
};

// Reads the pauses that exist (without creating the key), then the ports.
void ReadReportConfig(ReportEinstellungen& s);
// Writes both pauses (creates the key).
void WriteReportConfig(const ReportEinstellungen& s);

// Where a show pages: the window gives its page view.
class ReportPager {
public:
    virtual ~ReportPager() = default;
    // The report's first page, from its top.
    virtual void open(const report::PreparedReport& report) = 0;
    // Page index (0-based), from its top.
    virtual void showPage(int index) = 0;
    virtual void scrollToBottom() = 0;
    virtual void closeReport() = 0;
};

class ReportAnzeige {
public:
    static constexpr int kReadIntervalMs = 5000;
    using Reader = std::function<std::optional<report::PreparedReport>(int reportLogId)>;

    ReportAnzeige(displays::TimerSource& timers, displays::ReportReceiver& receiver, Reader reader,
                  ReportPager& pager);

    ReportEinstellungen& settings() { return settings_; }

    // The poll on, no report shown yet.
    void start();
    // Ends a running show (its report closed) and the poll.
    void stop();

    void TimerReadReport();
    void ShowReport(int reportLogId);

    // Around the settings dialog: the poll is off while it is open and on
    // again after it unless a show runs, which ends by switching it on.
    void settingsOpened();
    void settingsClosed();

    bool showing() const { return showing_; }
    int lastShown() const { return lastShown_; }
    displays::DisplayTimer& timerReadReport() { return *timerRead_; }

private:
    enum class Phase { Top, Bottom, Closed };
    void step();
    void wait(int ms);

    displays::ReportReceiver& receiver_;
    Reader reader_;
    ReportPager& pager_;
    ReportEinstellungen settings_;
    std::unique_ptr<displays::DisplayTimer> timerRead_, timerStep_;

    bool showing_ = false;
    bool dialogOpen_ = false;
    int lastShown_ = 0;
    int page_ = 0;
    int pages_ = 0;
    Phase phase_ = Phase::Top;
    int seitenPause_ = 0;
    int reportPause_ = 0;
};

} // namespace rovendal
