#pragma once
// The master-data forms: one window kind over one small master table of the
// data module (places, badges, salutations, classes, ammunition, clubs,
// events) with a navigator, a search field, a print button and a grid in
// which rows are typed directly, but only between the navigator's Insert or
// Edit and its next button; the cells only set their fields and the
// navigator's Post writes the row. The seven forms differ only in caption,
// table, columns and the list their print button previews. Besides them the
// list reports of these tables and the About box.
#include "report/PreviewDialog.h"
#include "report/Report.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <memory>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolBar;
class QToolButton;
class TDBGrid;
class TDBNavigator;
enum class TNavigateBtn;
namespace data {
class Dataset;
}

// The text with only a to z upper-cased (umlauts stay as they are).
QString UpperCaseAsciiOnly(const QString& text);

// One column of a master-data grid.
struct StammdatenSpalte {
    const char* field;
    const char* title; // nullptr: hidden
    int width;         // pixels; 0: the grid's default
    QStringList pickList;
};

class TfrmStammdaten : public QDialog {
    Q_OBJECT
public:
    explicit TfrmStammdaten(QWidget* parent = nullptr);

    QToolBar* CoolBarSTAMMDATEN;
    TDBNavigator* DBNavigatorSTAMMDATEN;
    QToolButton* SpeedButtonPRINT;
    QLineEdit* EditSUCHEN;
    QToolButton* SpeedButtonSUCHEN;
    TDBGrid* DBGridSTAMMDATEN;

    QString org_index;
    QString org_indexfields;

    // Print hook; does nothing here.
    virtual void Drucken();
    // Moves to the first row with a field containing the search text (a to z
    // compared without case); none: the last row.
    virtual void Suchen();
    void SaveIndex();
    void RestoreIndex();

    void DBNavigatorSTAMMDATENBeforeAction(TNavigateBtn Button);
    void DBNavigatorSTAMMDATENClick(TNavigateBtn Button);
    // Drucken, then the form's list.
    void SpeedButtonPRINTClick();

protected:
    // The child's table and grid columns; the list launcher of its print button.
    void SetUp(const QString& caption, data::Dataset* table, const QList<StammdatenSpalte>& columns,
               void (*listLauncher)(QWidget*));
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void done(int r) override;

private:
    bool mayClose();
    void (*listLauncher_)(QWidget*) = nullptr;
    bool closing_ = false;
};

class TfrmOrte : public TfrmStammdaten {
    Q_OBJECT
public:
    explicit TfrmOrte(QWidget* parent = nullptr);
};

class TfrmAbzeichen : public TfrmStammdaten {
    Q_OBJECT
public:
    explicit TfrmAbzeichen(QWidget* parent = nullptr);
};

class TfrmAnrede : public TfrmStammdaten {
    Q_OBJECT
public:
    explicit TfrmAnrede(QWidget* parent = nullptr);
};

class TfrmKlassen : public TfrmStammdaten {
    Q_OBJECT
public:
    explicit TfrmKlassen(QWidget* parent = nullptr);
};

class TfrmMunition : public TfrmStammdaten {
    Q_OBJECT
public:
    explicit TfrmMunition(QWidget* parent = nullptr);
};

class TfrmVereine : public TfrmStammdaten {
    Q_OBJECT
public:
    explicit TfrmVereine(QWidget* parent = nullptr);
};

class TfrmEreignis : public TfrmStammdaten {
    Q_OBJECT
public:
    explicit TfrmEreignis(QWidget* parent = nullptr);
};


// The list of one master table ("Orte", "Abzeichen", "Anrede", "Klassen",
// "Munition", "Vereine", "Ereignisse"), laid out over the data module's
// dataset in its current order, shown in the preview.
class TfrmReportStammdatenListe : public report::PreviewDialog {
    Q_OBJECT
public:
    // Lays the list out (translated under its form's name); nullptr for an unknown list.
    static TfrmReportStammdatenListe* Create(const QString& list, QWidget* parent = nullptr);
    report::Report& Report() const { return *report_; }

private:
    TfrmReportStammdatenListe(std::unique_ptr<report::Report> report, QWidget* parent);
    std::unique_ptr<report::Report> report_;
};

// The list report without a window, laid out when prepare() is called.
std::unique_ptr<report::Report> StammdatenListeReport(const QString& list);

class TfrmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfrmAbout(QWidget* parent = nullptr);
    QLabel* LabelVersion;
    QPlainTextEdit* MemoRELEASENOTES;
    QPushButton* ButtonOK;

protected:
    void showEvent(QShowEvent* e) override;
};
