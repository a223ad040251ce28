#pragma once
// The second wording on the forms: labels, check boxes and push buttons of a
// form or frame get their captions from the data module's look-up
// (core/datamodule/TranslateString.h), and the two editors of its tables.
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
// Labels, check boxes and push buttons get their second wording.
void TranslateControl(const QString& maske, QObject* control);
// Every such control the form holds, the form's name as maske.
void TranslateForm(QWidget* form);
void TranslateFrame(QWidget* frame);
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
