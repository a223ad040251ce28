/*
 * Ties the controls of three settings pages to ZelvoConfig through a list of load and save
 * function pairs. The constructor creates the controls first, then bindSettings captures them in
 * settings_, and only after that are the signals connected. InitStatus runs the load functions;
 * SaveKonfig runs the save functions in list order, called on a page change and from Exit. While
 * InitStatus works, loading_ keeps the page signal from saving controls that are not loaded yet.
 * Without a ZelvoConfig object neither direction runs and the controls keep what they show.
 */
#include "core/mainwindow/FrameKonfiguration.h"

#include "core/widgets/DBControls.h"
#include "core/datamodule/config.h"
#include "core/datamodule/global_helpers.h"
#include "platform/Messages.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// In Qt's filter syntax ";;" separates the choices of the dialog, and the patterns in brackets are
// separated by spaces.
const char* const kLogoFilter =
    "All (*.bmp *.ico *.emf *.wmf);;Bitmaps (*.bmp);;Icons (*.ico);;Enhanced Metafiles (*.emf);;"
    "Metafiles (*.wmf);;JPEG (*.jpg);;PNG (*.png)";

// Returns the widget with its own type, so a control can be created, named and assigned in one
// expression. The name is read as Latin-1 and should stay plain ASCII; the captions, which contain
// umlauts, go through fromUtf8 instead.
template <class T> T* named(T* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// A file or folder edit: the text is the path, the button beside it browses.
QLineEdit* pathEdit(QWidget* parent, const char* name, bool folder, const QString& filter = {}) {
    auto* edit = named(new QLineEdit(parent), name);
    QAction* browse = edit->addAction(parent->style()->standardIcon(folder ? QStyle::SP_DirOpenIcon
                                                                           : QStyle::SP_FileDialogStart),
                                      QLineEdit::TrailingPosition);
    // The lambda outlives this call, so it holds copies of the pointer, the flag and the filter.
    // With the edit as context object, the connection ends together with the edit.
    QObject::connect(browse, &QAction::triggered, edit, [edit, folder, filter] {
        // Both dialogs start from the path that is in the edit at the moment of the click.
        const QString chosen = folder ? QFileDialog::getExistingDirectory(edit, {}, edit->text())
                                      : QFileDialog::getOpenFileName(edit, {}, edit->text(), filter);
        // A cancelled dialog returns an empty string, and the path entered before then stays. A
        // chosen path raises textChanged just as typing does, which the logo preview relies on.
        if (!chosen.isEmpty()) edit->setText(chosen);
    });
    return edit;
}

QCheckBox* check(QWidget* parent, const char* name, const char* caption) {
    return named(new QCheckBox(QString::fromUtf8(caption), parent), name);
}

// The order of the items matters: for lists bound through position() in bindSettings the index is
// the stored number, so inserting an item in the middle would change the meaning of saved
// settings.
QComboBox* list(QWidget* parent, const char* name, const QStringList& items) {
    auto* c = named(new QComboBox(parent), name);
    c->addItems(items);
    return c;
}

QSlider* factor(QWidget* parent, const char* name) {
    auto* s = named(new QSlider(Qt::Horizontal, parent), name);
    // QSlider clamps to this range: a stored factor of 10 is shown as 8, and 8 is then what the
    // next save passes on.
    s->setRange(2, 8);
    s->setSingleStep(1);
    // Qt's default page step of 10 is wider than the whole range and would jump from one end to
    // the other.
    s->setPageStep(1);
    s->setTickPosition(QSlider::TicksBelow);
    s->setTickInterval(1);
    return s;
}

QGroupBox* group(QWidget* parent, const char* name, const char* caption) {
    return named(new QGroupBox(QString::fromUtf8(caption), parent), name);
}

using TextGet = QString (TZelvoConfig::*)();
using TextSet = void (TZelvoConfig::*)(QString);
using BoolGet = bool (TZelvoConfig::*)();
using BoolSet = void (TZelvoConfig::*)(bool);
using IntGet = int (TZelvoConfig::*)();
using IntSet = void (TZelvoConfig::*)(int);

} // namespace

TfrmFrameKonfiguration::TfrmFrameKonfiguration(QWidget* parent) : TfrmFrameStandard(parent) {
    setObjectName(QStringLiteral("frmFrameKonfiguration"));
    auto* layout = new QVBoxLayout(this);
    PageControlKONFIGURATION = named(new QTabWidget(this), "PageControlKONFIGURATION");
    layout->addWidget(PageControlKONFIGURATION);
    // The pages are created without a parent; addTab puts them under the tab widget, which deletes
    // them with itself.
    TabSheetALLGEMEIN = named(new QWidget, "TabSheetALLGEMEIN");
    TabSheetRINGLESEMASCHINEN = named(new QWidget, "TabSheetRINGLESEMASCHINEN");
    TabSheetELEKTRONISCHEANLAGEN = named(new QWidget, "TabSheetELEKTRONISCHEANLAGEN");
    PageControlKONFIGURATION->addTab(TabSheetALLGEMEIN, QStringLiteral("Allgemein"));
    PageControlKONFIGURATION->addTab(TabSheetRINGLESEMASCHINEN, QStringLiteral("Ringlesemaschinen"));
    PageControlKONFIGURATION->addTab(TabSheetELEKTRONISCHEANLAGEN, QStringLiteral("Elektronische Anlagen"));
    // The three build methods assign the control members. They must run before bindSettings, which
    // copies these pointers into its lambdas, and before the connects below, which need existing
    // senders.
    buildAllgemein();
    buildRinglesemaschinen();
    buildElektronischeAnlagen();
    bindSettings();

    // Connected after the pages were added, because adding the first page already changes the
    // current one. The signal comes after the switch, but SaveKonfig covers the controls of all
    // pages, so edits on the page just left are included.
    connect(PageControlKONFIGURATION, &QTabWidget::currentChanged, this, [this] {
        if (!loading_) SaveKonfig();
    });
    // Loading the stored path in InitStatus also raises this signal when the text changes, so the
    // preview needs no call of its own there.
    connect(JvFilenameEditLOGO, &QLineEdit::textChanged, this, &TfrmFrameKonfiguration::LoadLogo);
    connect(ComboBoxTYP, &QComboBox::currentIndexChanged, this, &TfrmFrameKonfiguration::CheckAbfrage);
    connect(ButtonRESET, &QPushButton::clicked, this, &TfrmFrameKonfiguration::ButtonResetClick);
}

// Lays the page out in a two-column grid: row 0 holds the text settings and, in column 1, the logo
// preview; rows 1 to 5 span both columns.
void TfrmFrameKonfiguration::buildAllgemein() {
    QWidget* p = TabSheetALLGEMEIN;
    auto* grid = new QGridLayout(p);
    auto* form = new QFormLayout;
    JvFilenameEditLOGO = pathEdit(p, "JvFilenameEditLOGO", false, QString::fromLatin1(kLogoFilter));
    EditVEREIN = named(new QLineEdit(p), "EditVEREIN");
    EditZEHNER = named(new QLineEdit(p), "EditZEHNER");
    // The item order must match the angles array in bindSettings, which turns the index back into
    // degrees.
    ComboBoxWINKEL = list(p, "ComboBoxWINKEL", {"-90", "0", "90"});
    form->addRow(named(new QLabel(QStringLiteral("Logo:"), p), "LabelLOGO"), JvFilenameEditLOGO);
    form->addRow(named(new QLabel(QStringLiteral("Verein:"), p), "LabelVEREIN"), EditVEREIN);
    form->addRow(named(new QLabel(QStringLiteral("Zeichen für Zehner:"), p), "LabelZEHNER"), EditZEHNER);
    form->addRow(named(new QLabel(QStringLiteral("Schußbild drehen bei Bänder:"), p), "LabelWINKEL"),
                 ComboBoxWINKEL);
    grid->addLayout(form, 0, 0);

    ImageLOGO = named(new QLabel(p), "ImageLOGO");
    ImageLOGO->setFixedSize(120, 120);
    // The picture is stretched to the fixed 120 x 120 label, so a logo of any size leaves the
    // layout unchanged.
    ImageLOGO->setScaledContents(true);
    ImageLOGO->setFrameShape(QFrame::Box);
    grid->addWidget(ImageLOGO, 0, 1, Qt::AlignTop);

    // Builds one scaling group and hands the slider and check box back through references to the
    // pointers, so that the calls below can fill the class members directly. Only the page pointer
    // is captured.
    auto factorGroup = [p](const char* name, const char* caption, QSlider*& slider, QCheckBox*& box,
                           const char* sliderName, const char* boxName) {
        QGroupBox* g = group(p, name, caption);
        auto* l = new QHBoxLayout(g);
        l->addWidget(new QLabel(QStringLiteral("Faktor"), g));
        slider = factor(g, sliderName);
        l->addWidget(slider);
        box = check(g, boxName, "Skalieren");
        l->addWidget(box);
        return g;
    };
    grid->addWidget(factorGroup("GroupBoxLG", "Schussbild für Luftgewehr", TrackBarLG_FAKTOR, CheckBoxLG_SKALIEREN,
                                "TrackBarLG_FAKTOR", "CheckBoxLG_SKALIEREN"),
                    1, 0, 1, 2);
    grid->addWidget(factorGroup("GroupBoxLP", "Schussbild für Luftpistole und Kleinkaliber", TrackBarLP_FAKTOR,
                                CheckBoxLP_SKALIEREN, "TrackBarLP_FAKTOR", "CheckBoxLP_SKALIEREN"),
                    2, 0, 1, 2);

    auto* boxes = new QVBoxLayout;
    CheckBoxENTERASTAB = check(p, "CheckBoxENTERASTAB", "Zeilenschaltung wie Tabulator");
    CheckBoxVORSCHAU = check(p, "CheckBoxVORSCHAU", "Druckvorschau bei Berichten");
    CheckBoxJAHRGANG = check(p, "CheckBoxJAHRGANG", "Jahrgang auf Schußzettel");
    CheckBoxPROTOKOLL = check(p, "CheckBoxPROTOKOLL", "Kommunikation protokollieren");
    CheckBoxSQL_TRACE = check(p, "CheckBoxSQL_TRACE", "SQL Trace");
    CheckBoxUEBERSETZEN = check(p, "CheckBoxUEBERSETZEN", "Masken in andere Sprache übersetzen");
    CheckBoxTAMSORN = check(p, "CheckBoxTAMSORN", "Automatisches Update über das Internet");
    CheckBoxUIT = check(p, "CheckBoxUIT", "UIT-Klassen änderbar");
    for (QCheckBox* b : {CheckBoxENTERASTAB, CheckBoxVORSCHAU, CheckBoxJAHRGANG, CheckBoxPROTOKOLL, CheckBoxSQL_TRACE,
                         CheckBoxUEBERSETZEN, CheckBoxTAMSORN, CheckBoxUIT})
        boxes->addWidget(b);
    grid->addLayout(boxes, 3, 0, 1, 2);

    auto* export_ = new QFormLayout;
    JvDirectoryEditDATEN_EXPORT_PFAD = pathEdit(p, "JvDirectoryEditDATEN_EXPORT_PFAD", true);
    JvDirectoryEditDATEN_EXPORT_PFAD->setToolTip(QStringLiteral("Exportverzeichnis für Report-Daten"));
    export_->addRow(named(new QLabel(QStringLiteral("Export Pfad für CSV-Dateien:"), p), "LabelDATEN_EXPORT_PFAD"),
                    JvDirectoryEditDATEN_EXPORT_PFAD);
    grid->addLayout(export_, 4, 0, 1, 2);

    QGroupBox* pw = group(p, "GroupBoxPASSWORD", "Kennwortabfrage");
    auto* pwForm = new QFormLayout(pw);
    CheckBoxUSE_PASSWORD = check(pw, "CheckBoxUSE_PASSWORD", "Kennwort beim Start abfragen");
    EditPASSWORD = named(new QLineEdit(pw), "EditPASSWORD");
    EditBESTAETIGUNG = named(new QLineEdit(pw), "EditBESTAETIGUNG");
    for (QLineEdit* e : {EditPASSWORD, EditBESTAETIGUNG}) e->setEchoMode(QLineEdit::Password);
    pwForm->addRow(CheckBoxUSE_PASSWORD);
    pwForm->addRow(named(new QLabel(QStringLiteral("Kennwort:"), pw), "LabelPASSWORD"), EditPASSWORD);
    pwForm->addRow(named(new QLabel(QStringLiteral("Bestätigung:"), pw), "LabelBESTAETIGUNG"), EditBESTAETIGUNG);
    grid->addWidget(pw, 5, 0, 1, 2);
    // The empty row 6 takes the spare height, which keeps the rows above it together at the top.
    grid->setRowStretch(6, 1);
}

void TfrmFrameKonfiguration::buildRinglesemaschinen() {
    QWidget* p = TabSheetRINGLESEMASCHINEN;
    auto* layout = new QVBoxLayout(p);
    QGroupBox* g = group(p, "GroupBoxAUSWERTEMASCHINE", "Auswertemaschine");
    auto* form = new QFormLayout(g);
    // The index is stored as the type, and CheckAbfrage tests for index 2, the third item; moving
    // an item affects both.
    ComboBoxTYP = list(g, "ComboBoxTYP",
                       {"SAM 4000 / DISAG RM IV", "RIKA-SAG1 V1.5", "RIKA-SAG1 V1.98", "DISAG WINDOWS PROTOKOLL"});
    ComboBoxPORT = list(g, "ComboBoxPORT", {"COM1", "COM2", "COM3", "COM4"});
    ComboBoxRUECKGABE =
        list(g, "ComboBoxRUECKGABE", {"Gesamtserienabfrage", "Einzelschuss", "5 Schuss", "10 Schuss"});
    // Kept as a member, unlike the other labels here, because CheckAbfrage enables and disables it
    // together with its list.
    LabelRUECKGABE = named(new QLabel(QStringLiteral("Rückgabe nach:"), g), "LabelRUECKGABE");
    form->addRow(named(new QLabel(QStringLiteral("Typ:"), g), "LabelTYP"), ComboBoxTYP);
    form->addRow(named(new QLabel(QStringLiteral("Schnittstelle:"), g), "LabelPORT"), ComboBoxPORT);
    form->addRow(LabelRUECKGABE, ComboBoxRUECKGABE);
    layout->addWidget(g);
    layout->addStretch();
}

void TfrmFrameKonfiguration::buildElektronischeAnlagen() {
    QWidget* p = TabSheetELEKTRONISCHEANLAGEN;
    auto* layout = new QVBoxLayout(p);

    QGroupBox* meyton = group(p, "GroupBoxMEYTON", "Meyton");
    auto* m = new QFormLayout(meyton);
    CheckBoxIS_MEYTON = check(meyton, "CheckBoxIS_MEYTON", "aktiv");
    m->addRow(CheckBoxIS_MEYTON);
    QGroupBox* paths = group(meyton, "GroupBoxMEYTON_PFADE", "Pfade");
    auto* pf = new QFormLayout(paths);
    JvDirectoryEditMEYTON_STARTLISTEN_SDF = pathEdit(paths, "JvDirectoryEditMEYTON_STARTLISTEN_SDF", true);
    JvDirectoryEditMEYTON_STARTLISTEN_SDF->setToolTip(
        QStringLiteral("Verzeichnis für Startlisten am Meyton-Server im SDF-Format"));
    JvDirectoryEditMEYTON_ERGEBNISSE_SDF = pathEdit(paths, "JvDirectoryEditMEYTON_ERGEBNISSE_SDF", true);
    JvDirectoryEditMEYTON_ERGEBNISSE_SDF->setToolTip(
        QStringLiteral("Verzeichnis für Ergebnisse am Meyton-Server im SDF-Format"));
    pf->addRow(QStringLiteral("Startlisten"), JvDirectoryEditMEYTON_STARTLISTEN_SDF);
    pf->addRow(QStringLiteral("Ergebnisse"), JvDirectoryEditMEYTON_ERGEBNISSE_SDF);
    m->addRow(paths);
    EditMEYTON_SERVER = named(new QLineEdit(meyton), "EditMEYTON_SERVER");
    EditMEYTON_SERVER->setToolTip(QStringLiteral("Name oder IP-Aresse des Meyton MySQL-Servers"));
    NumEditMEYTON_PORT = named(new TNumEdit(meyton), "NumEditMEYTON_PORT");
    EditMEYTON_USER = named(new QLineEdit(meyton), "EditMEYTON_USER");
    EditMEYTON_USER->setToolTip(QStringLiteral("DB User"));
    EditMEYTON_PASSWORD = named(new QLineEdit(meyton), "EditMEYTON_PASSWORD");
    EditMEYTON_PASSWORD->setToolTip(QStringLiteral("DB Password"));
    EditMEYTON_PASSWORD->setEchoMode(QLineEdit::Password);
    // Bound by index in bindSettings: 0 stands for "mysql-5" and 1 for "MariaDB-10".
    ComboBoxMEYTON_PROTOKOLL = list(meyton, "ComboBoxMEYTON_PROTOKOLL", {"MySQL 5", "MariaDB 10"});
    m->addRow(QStringLiteral("DB Server"), EditMEYTON_SERVER);
    m->addRow(QStringLiteral("Port"), NumEditMEYTON_PORT);
    m->addRow(QStringLiteral("User ID"), EditMEYTON_USER);
    m->addRow(QStringLiteral("Password"), EditMEYTON_PASSWORD);
    m->addRow(QStringLiteral("Protokoll"), ComboBoxMEYTON_PROTOKOLL);
    ButtonRESET = named(new QPushButton(QStringLiteral("Zurücksetzen"), meyton), "ButtonRESET");
    ButtonRESET->setToolTip(QStringLiteral("Auf Default-Werte zurücksetzen."));
    m->addRow(ButtonRESET);
    layout->addWidget(meyton);

    QGroupBox* disag = group(p, "GroupBoxDISAG", "Disag");
    auto* d = new QFormLayout(disag);
    CheckBoxIS_DISAG = check(disag, "CheckBoxIS_DISAG", "aktiv");
    d->addRow(CheckBoxIS_DISAG);
    QGroupBox* dpaths = group(disag, "GroupBoxDISAG_PFADE", "Pfade");
    auto* dpf = new QFormLayout(dpaths);
    JvDirectoryEditDISAG_STARTLISTEN = pathEdit(dpaths, "JvDirectoryEditDISAG_STARTLISTEN", true);
    JvDirectoryEditDISAG_ERGEBNISSE = pathEdit(dpaths, "JvDirectoryEditDISAG_ERGEBNISSE", true);
    dpf->addRow(QStringLiteral("Startlisten"), JvDirectoryEditDISAG_STARTLISTEN);
    dpf->addRow(QStringLiteral("Ergebnisse"), JvDirectoryEditDISAG_ERGEBNISSE);
    d->addRow(dpaths);
    layout->addWidget(disag);

    GroupBoxSIUS = group(p, "GroupBoxSIUS", "Sius");
    auto* s = new QVBoxLayout(GroupBoxSIUS);
    CheckBoxIS_SIUS = check(GroupBoxSIUS, "CheckBoxIS_SIUS", "aktiv");
    s->addWidget(CheckBoxIS_SIUS);
    // The group is hidden, but its check box is still bound in bindSettings, so a save passes back
    // the value that was loaded.
    GroupBoxSIUS->setVisible(false);
    layout->addWidget(GroupBoxSIUS);
    layout->addStretch();
}

// Fills settings_ with one entry per setting. The lambdas keep plain widget pointers, which is
// enough because the widgets are children of this frame and settings_ is a member of it.
// ZelvoConfig is looked up when an entry runs, not here, so it may still be null at this point;
// InitStatus and SaveKonfig test it before they run the entries.
void TfrmFrameKonfiguration::bindSettings() {
    // The helpers take a getter and setter as member function pointers; get and set must belong to
    // the same setting, since the compiler checks only their types.
    auto text = [this](QLineEdit* e, TextGet get, TextSet set) {
        settings_.push_back({[e, get] { e->setText((ZelvoConfig->*get)()); },
                             [e, set] { (ZelvoConfig->*set)(e->text()); }});
    };
    auto flag = [this](QCheckBox* b, BoolGet get, BoolSet set) {
        settings_.push_back({[b, get] { b->setChecked((ZelvoConfig->*get)()); },
                             [b, set] { (ZelvoConfig->*set)(b->isChecked()); }});
    };
    auto slider = [this](QSlider* s, IntGet get, IntSet set) {
        settings_.push_back({[s, get] { s->setValue((ZelvoConfig->*get)()); },
                             [s, set] { (ZelvoConfig->*set)(s->value()); }});
    };
    // The stored number is the item's position; a value outside the list selects nothing and stays stored.
    auto position = [this](QComboBox* c, IntGet get, IntSet set) {
        settings_.push_back({[c, get] {
                                 const int v = (ZelvoConfig->*get)();
                                 // With the four items of "Typ:", a stored 3 selects the last one,
                                 // while 4 fails v < count() and gives -1.
                                 c->setCurrentIndex(v >= 0 && v < c->count() ? v : -1);
                             },
                             [c, set] {
                                 // Index -1 means that nothing is selected; the setter is then
                                 // skipped and the number in the configuration remains.
                                 if (c->currentIndex() >= 0) (ZelvoConfig->*set)(c->currentIndex());
                             }});
    };
    // An entry that only acts on saving. Its load function is empty, which is why InitStatus tests
    // load before calling it; save has to be set, as SaveKonfig calls it untested.
    auto step = [this](std::function<void()> save) { settings_.push_back({{}, std::move(save)}); };

    // The order of these entries is the order of loading and saving. Two places depend on it:
    // Check_SQLTrace follows the trace flag, and the start password comes last.
    text(JvFilenameEditLOGO, &TZelvoConfig::GetLogo, &TZelvoConfig::SetLogo);
    text(EditVEREIN, &TZelvoConfig::GetVerein, &TZelvoConfig::SetVerein);
    position(ComboBoxTYP, &TZelvoConfig::GetTyp, &TZelvoConfig::SetTyp);
    position(ComboBoxPORT, &TZelvoConfig::GetPort, &TZelvoConfig::SetPort);
    flag(CheckBoxVORSCHAU, &TZelvoConfig::GetVorschau, &TZelvoConfig::SetVorschau);
    flag(CheckBoxPROTOKOLL, &TZelvoConfig::GetProtokoll, &TZelvoConfig::SetProtokoll);
    flag(CheckBoxJAHRGANG, &TZelvoConfig::GetJahrgang, &TZelvoConfig::SetJahrgang);
    flag(CheckBoxENTERASTAB, &TZelvoConfig::GetEnterAsTab, &TZelvoConfig::SetEnterAsTab);
    text(EditZEHNER, &TZelvoConfig::GetZehner, &TZelvoConfig::SetZehner);
    // The angle of strip targets: -90, 0 or 90; any other stored value shows "0".
    settings_.push_back({[this] {
                             const int w = ZelvoConfig->GetWinkel_Band();
                             // The index follows the list "-90", "0", "90": -90 gives 0, 90 gives
                             // 2.
                             ComboBoxWINKEL->setCurrentIndex(w == -90 ? 0 : w == 90 ? 2 : 1);
                         },
                         [this] {
                             static const int angles[] = {-90, 0, 90};
                             // The reverse of the load above: index 2 reads angles[2] and stores
                             // 90. The range test also keeps an empty selection, -1, from reading
                             // outside the array.
                             const int i = ComboBoxWINKEL->currentIndex();
                             if (i >= 0 && i < 3) ZelvoConfig->SetWinkel_Band(angles[i]);
                         }});
    flag(CheckBoxLG_SKALIEREN, &TZelvoConfig::GetLG_Skalieren, &TZelvoConfig::SetLG_Skalieren);
    slider(TrackBarLG_FAKTOR, &TZelvoConfig::GetLG_Faktor, &TZelvoConfig::SetLG_Faktor);
    flag(CheckBoxLP_SKALIEREN, &TZelvoConfig::GetLP_Skalieren, &TZelvoConfig::SetLP_Skalieren);
    slider(TrackBarLP_FAKTOR, &TZelvoConfig::GetLP_Faktor, &TZelvoConfig::SetLP_Faktor);
    flag(CheckBoxSQL_TRACE, &TZelvoConfig::GetSQL_Trace, &TZelvoConfig::SetSQL_Trace);
    position(ComboBoxRUECKGABE, &TZelvoConfig::GetRueckgabe, &TZelvoConfig::SetRueckgabe);
    flag(CheckBoxUEBERSETZEN, &TZelvoConfig::GetUebersetzen, &TZelvoConfig::SetUebersetzen);
    // Must stay behind the entry for CheckBoxSQL_TRACE, so that the call finds the newly saved
    // flag and not the previous one.
    step(&Check_SQLTrace);
    text(JvDirectoryEditDATEN_EXPORT_PFAD, &TZelvoConfig::GetDatenExportPfad, &TZelvoConfig::SetDatebExportPfad);
    flag(CheckBoxTAMSORN, &TZelvoConfig::GetTamsorn, &TZelvoConfig::SetTamsorn);
    flag(CheckBoxUIT, &TZelvoConfig::GetUIT, &TZelvoConfig::SetUIT);
    text(JvDirectoryEditMEYTON_STARTLISTEN_SDF, &TZelvoConfig::GetMeyton_Startlisten_Sdf,
         &TZelvoConfig::SetMeyton_Startlisten_Sdf);
    text(JvDirectoryEditMEYTON_ERGEBNISSE_SDF, &TZelvoConfig::GetMeyton_Ergebnisse_Sdf,
         &TZelvoConfig::SetMeyton_Ergebnisse_Sdf);
    text(EditMEYTON_SERVER, &TZelvoConfig::GetMeyton_Server, &TZelvoConfig::SetMeyton_Server);
    settings_.push_back({[this] { NumEditMEYTON_PORT->setText(QString::number(ZelvoConfig->GetMeyton_Port())); },
                         [this] {
                             bool ok = false;
                             // toInt clears ok for an empty text, for letters and for a number too
                             // large for int; 3306, the usual MySQL port, is stored then. An entry
                             // of "3307" is stored as 3307.
                             const int port = NumEditMEYTON_PORT->text().trimmed().toInt(&ok);
                             ZelvoConfig->SetMeyton_Port(ok ? port : 3306);
                         }});
    text(EditMEYTON_USER, &TZelvoConfig::GetMeyton_User, &TZelvoConfig::SetMeyton_User);
    // Never shown; an empty edit leaves the stored password as it is.
    settings_.push_back({[this] { EditMEYTON_PASSWORD->clear(); },
                         [this] {
                             if (!EditMEYTON_PASSWORD->text().isEmpty())
                                 ZelvoConfig->SetMeyton_Password(EditMEYTON_PASSWORD->text());
                         }});
    settings_.push_back({[this] {
                             // This setting is stored as text, not as a position. The name
                             // compared here must stay the same as the one written for index 0
                             // below, otherwise the choice would not come back on the next load.
                             ComboBoxMEYTON_PROTOKOLL->setCurrentIndex(
                                 ZelvoConfig->GetMeyton_Protokoll() == QLatin1String("mysql-5") ? 0 : 1);
                         },
                         [this] {
                             const int i = ComboBoxMEYTON_PROTOKOLL->currentIndex();
                             if (i == 0) ZelvoConfig->SetMeyton_Protokoll(QStringLiteral("mysql-5"));
                             if (i == 1) ZelvoConfig->SetMeyton_Protokoll(QStringLiteral("MariaDB-10"));
                         }});
    text(JvDirectoryEditDISAG_STARTLISTEN, &TZelvoConfig::GetDisag_Startlisten, &TZelvoConfig::SetDisag_Startlisten);
    text(JvDirectoryEditDISAG_ERGEBNISSE, &TZelvoConfig::GetDisag_Ergebnisse, &TZelvoConfig::SetDisag_Ergebnisse);
    flag(CheckBoxIS_DISAG, &TZelvoConfig::GetIs_Disag, &TZelvoConfig::SetIs_Disag);
    flag(CheckBoxIS_MEYTON, &TZelvoConfig::GetIs_Meyton, &TZelvoConfig::SetIs_Meyton);
    flag(CheckBoxIS_SIUS, &TZelvoConfig::GetIs_Sius, &TZelvoConfig::SetIs_Sius);
    flag(CheckBoxUSE_PASSWORD, &TZelvoConfig::GetUse_Password, &TZelvoConfig::SetUse_Password);
    // The start password: never shown, both edits empty leaves it as it is,
    // two equal entries store its hash (and empty the edits again).
    settings_.push_back({[this] {
                             EditPASSWORD->clear();
                             EditBESTAETIGUNG->clear();
                         },
                         [this] {
                             const QString pw = EditPASSWORD->text();
                             // Compared before the test for empty, so filling in just one of the
                             // two edits counts as a mismatch and not as "unchanged". As this is
                             // the last entry, the other settings have already been passed to
                             // their setters when the message appears.
                             if (pw != EditBESTAETIGUNG->text()) {
                                 platform::showError(QStringLiteral("Kennwort und Bestätigung sind nicht identisch!"));
                                 return;
                             }
                             if (pw.isEmpty()) return;
                             ZelvoConfig->SetPassword(pw);
                             // Emptied after storing, so the next page change finds both edits
                             // empty and does not set the same password again.
                             EditPASSWORD->clear();
                             EditBESTAETIGUNG->clear();
                         }});
}

// Without a configuration only the base part runs, and the controls stay as they are.
void TfrmFrameKonfiguration::InitStatus(QStatusBar* StatusBar) {
    TfrmFrameStandard::InitStatus(StatusBar);
    if (!ZelvoConfig) return;
    // Going back to the first page raises currentChanged when another page was open. Without the
    // flag that would save the old contents of the controls over the stored settings before they
    // are read.
    loading_ = true;
    PageControlKONFIGURATION->setCurrentWidget(TabSheetALLGEMEIN);
    for (const Setting& s : settings_)
        if (s.load) s.load();
    loading_ = false;
    // Called directly because the list sends no signal when its index does not change: if it
    // already shows index 0 and 0 is stored, "Rückgabe nach:" would otherwise keep its previous
    // state.
    CheckAbfrage();
}

// Saves what was edited since the last page change, as leaving the frame does not raise
// currentChanged.
void TfrmFrameKonfiguration::Exit() {
    TfrmFrameStandard::Exit();
    SaveKonfig();
}

// Goes through the entries of all three pages, whichever is visible. It can run repeatedly, since
// the password entries do nothing while their edits are empty.
void TfrmFrameKonfiguration::SaveKonfig() {
    if (!ZelvoConfig) return;
    for (const Setting& s : settings_) s.save();
}

void TfrmFrameKonfiguration::CheckAbfrage() {
    // No selection, index -1, also counts as another type. Disabling leaves the chosen item in
    // place, and SaveKonfig still stores it.
    const bool rika198 = ComboBoxTYP->currentIndex() == 2;
    ComboBoxRUECKGABE->setEnabled(rika198);
    LabelRUECKGABE->setEnabled(rika198);
}

// Refreshes just the four connection edits, so unsaved entries in other controls survive a reset.
// It does not test ZelvoConfig; its caller ButtonResetClick has done so.
void TfrmFrameKonfiguration::loadMeytonConnection() {
    EditMEYTON_SERVER->setText(ZelvoConfig->GetMeyton_Server());
    NumEditMEYTON_PORT->setText(QString::number(ZelvoConfig->GetMeyton_Port()));
    EditMEYTON_USER->setText(ZelvoConfig->GetMeyton_User());
    // A password typed before the reset has to go, or the next save would write it over the
    // default.
    EditMEYTON_PASSWORD->clear();
}

// The defaults go to the configuration first and are then read back into the edits. Were the edits
// left alone, the next save would write their old values back. The paths, the protocol and the
// "aktiv" box are not reset.
void TfrmFrameKonfiguration::ButtonResetClick() {
    if (!ZelvoConfig) return;
    ZelvoConfig->SetMeyton_Server(QString::fromLatin1(TZelvoConfig::DefaultMeytonServer));
    // The same number that the save of the port falls back to; keep the two in step.
    ZelvoConfig->SetMeyton_Port(3306);
    ZelvoConfig->SetMeyton_User(QStringLiteral("meyton"));
    ZelvoConfig->SetMeyton_Password(TZelvoConfig::DefaultMeytonPassword());
    loadMeytonConnection();
}

void TfrmFrameKonfiguration::LoadLogo() {
    const QString file = JvFilenameEditLOGO->text();
    // Runs on each change of the text, also while a path is being typed, so a path that does not
    // yet name a file is normal and ends here without a read.
    if (file.isEmpty() || !QFileInfo(file).isFile()) return;
    // Formats Qt has no reader for (EMF, WMF) show an empty preview.
    ImageLOGO->setPixmap(QPixmap::fromImage(QImageReader(file).read()));
}
