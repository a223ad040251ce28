#pragma once
// Second wording of the user interface: captions of labels, check boxes,
// buttons and report labels by (form, control) in UEBERSETZUNG, message texts
// in UEBERSETZUNG_TEXT. Only while the setting UEBERSETZEN is on; every
// caption and text met for the first time is recorded with both wordings
// equal, so the tables fill themselves as the program is used.
#include <QDialog>
#include <QString>

#include <memory>

class QComboBox;
class QObject;
class QWidget;
class TDBGrid;
class TDBNavigator;
namespace data {
class Dataset;
}
namespace report {
class Report;
}

// The footer caption that is never translated nor recorded.
extern const QString TranslationCreditCaption;

// The settings object exists and UEBERSETZEN is on.
bool TranslationOn();
// The second wording of one caption (recorded when new); the caption itself otherwise.
QString DoTranslation(const QString& maske, const QString& control, const QString& caption);
// Labels, check boxes and push buttons get their second wording.
void TranslateControl(const QString& maske, QObject* control);
// Every such control the form holds, the form's name as maske.
void TranslateForm(QWidget* form);
void TranslateFrame(QWidget* frame);
// The labels of a report, under the given name.
void TranslateReport(const QString& maske, report::Report& report);
QString TranslateString(const QString& text);
// The name a form or frame is recorded under: its object name, or its class
// name without the leading "T".
QString TranslationName(const QWidget* widget);

// Editor of the captions, one form (mask) at a time.
class TfrmUebersetzung : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUebersetzung(QWidget* parent = nullptr);
    ~TfrmUebersetzung() override;
    QComboBox* ComboBoxMASKE;
    TDBNavigator* DBNavigator1;
    TDBGrid* DBGrid1;
    data::Dataset* TUebersetzung() const { return table_.get(); }
    void ComboBoxMASKEChange();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

private:
    bool mayClose();
    std::unique_ptr<data::Dataset> table_;
};

// Editor of the message texts.
class TfrmUebersetzungTexte : public QDialog {
    Q_OBJECT
public:
    explicit TfrmUebersetzungTexte(QWidget* parent = nullptr);
    TDBNavigator* DBNavigator1;
    TDBGrid* DBGrid1;
};
