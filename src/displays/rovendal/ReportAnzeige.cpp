/*
 * Loads and stores the pauses and runs the shows as a small state machine on two timers. The poll
 * timer picks a report id and hands it to ShowReport, which reads the report, opens it in the
 * pager and starts the step timer. From there each step does one action, sets the next phase and
 * waits again, until the closed phase gives control back to the poll. showing_ and dialogOpen_
 * together decide who may switch the poll on.
 */
#include "displays/rovendal/ReportAnzeige.h"

#include "platform/Settings.h"

#include <algorithm>
#include <limits>

namespace rovendal {
namespace {
// Leaves target as it was when the value is missing, no number, negative or above the int range:
// 3000000000 is ignored and the default stays.
void readPause(QSettings& key, const char* name, int& target) {
    if (!key.contains(name)) return;
    bool ok = false;
    const qlonglong v = key.value(name).toLongLong(&ok);
    if (ok && v >= 0 && v <= std::numeric_limits<int>::max()) target = static_cast<int>(v);
}
} // namespace

void ReadReportConfig(ReportEinstellungen& s) {
    if (displays::userKeyExists(displays::kReportAnzeigeKey)) {
        auto key = platform::openUserKey(displays::kReportAnzeigeKey);
        readPause(*key, "ReportPause", s.reportPause);
        readPause(*key, "SeitenPause", s.seitenPause);
    }
    s.port = displays::ReadPortConfig({displays::kDefaultSchussPort, s.port}).reportPort;
}

void WriteReportConfig(const ReportEinstellungen& s) {
    auto key = platform::openUserKey(displays::kReportAnzeigeKey);
    // Without the lower bound a pause of -1 would be stored as 4294967295, which readPause
    // ignores.
    key->setValue("ReportPause", static_cast<quint32>(std::max(0, s.reportPause)));
    key->setValue("SeitenPause", static_cast<quint32>(std::max(0, s.seitenPause)));
}

// The step timer is made with interval 0, which never fires; wait gives it a real one.
ReportAnzeige::ReportAnzeige(displays::TimerSource& timers, displays::ReportReceiver& receiver, Reader reader,
                             ReportPager& pager)
    : receiver_(receiver), reader_(std::move(reader)), pager_(pager),
      timerRead_(timers.makeTimer(kReadIntervalMs)), timerStep_(timers.makeTimer(0)) {
    timerRead_->onTimer = [this] { TimerReadReport(); };
    timerStep_->onTimer = [this] { step(); };
}

void ReportAnzeige::start() {
    lastShown_ = 0;
    timerRead_->setEnabled(true);
}

void ReportAnzeige::stop() {
    timerRead_->setEnabled(false);
    timerStep_->setEnabled(false);
    // In the closed phase step has already closed the report, so the pager is not called a second
    // time.
    if (showing_ && phase_ != Phase::Closed) pager_.closeReport();
    showing_ = false;
}

void ReportAnzeige::TimerReadReport() {
    if (receiver_.empty()) {
        if (lastShown_ != 0) ShowReport(lastShown_);
        return;
    }
    const displays::TReport current = receiver_.take();
    // Remembered before the read, so an id that gave no report is tried again by later polls while
    // the queue is empty.
    lastShown_ = current.report_log_id;
    ShowReport(current.report_log_id);
}

void ReportAnzeige::ShowReport(int reportLogId) {
    if (showing_) return;
    timerRead_->setEnabled(false);
    std::optional<report::PreparedReport> report = reader_(reportLogId);
    if (!report || report->pageCount() == 0) {
        // With the dialog open the poll stays off here; settingsClosed switches it on.
        if (!dialogOpen_) timerRead_->setEnabled(true);
        return;
    }
    showing_ = true;
    seitenPause_ = settings_.seitenPause;
    reportPause_ = settings_.reportPause;
    pages_ = report->pageCount();
    page_ = 0;
    phase_ = Phase::Top;
    pager_.open(*report);
    wait(seitenPause_);
}

void ReportAnzeige::wait(int ms) {
    // A pause of 0 passes at once, as a wait of nothing does.
    timerStep_->setInterval(std::max(1, ms));
    timerStep_->setEnabled(true);
}

void ReportAnzeige::step() {
    // The timer repeats by itself, so it is switched off first; wait then counts a full pause from
    // the end of this step.
    timerStep_->setEnabled(false);
    switch (phase_) {
    case Phase::Top:
        // Two pages with both pauses at 10000 ms: bottom of page 0 at 10 s, top of page 1 at 20 s,
        // closed at 30 s, poll on again at 40 s.
        if (page_ < pages_ - 1) {
            pager_.scrollToBottom();
            phase_ = Phase::Bottom;
            wait(seitenPause_);
        } else {
            pager_.closeReport();
            phase_ = Phase::Closed;
            wait(reportPause_);
        }
        break;
    case Phase::Bottom:
        pager_.showPage(++page_);
        phase_ = Phase::Top;
        wait(seitenPause_);
        break;
    case Phase::Closed:
        showing_ = false;
        if (!dialogOpen_) timerRead_->setEnabled(true);
        break;
    }
}

void ReportAnzeige::settingsOpened() {
    dialogOpen_ = true;
    timerRead_->setEnabled(false);
}

void ReportAnzeige::settingsClosed() {
    dialogOpen_ = false;
    if (!showing_) timerRead_->setEnabled(true);
}

} // namespace rovendal
