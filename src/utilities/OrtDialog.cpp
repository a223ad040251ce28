/*
 * Provides the common frame of the database-location dialogs and leaves the data to derived
 * classes. Each time the program shows the window, showEvent calls the derived FormShow to fill
 * the two fields; the save button calls the derived Save and then closes. The file dialog only
 * changes the text of the file field, so nothing is stored before Save runs.
 */
#include "utilities/OrtDialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>

namespace utilities {

// The filters are copied because texte may be a temporary, as the derived constructors pass it.
// FormShow is pure virtual here and must not be called from this constructor; showEvent calls it
// once the derived object is complete.
TOrtDialog::TOrtDialog(const Texte& texte, QWidget* parent)
    : QDialog(parent), filters(texte.filters), filterIndex(texte.filterIndex) {
    setWindowTitle(texte.caption);
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("Server:"), this), 0, 0);
    EditSERVER = new QLineEdit(this);
    EditSERVER->setObjectName(QStringLiteral("EditSERVER"));
    grid->addWidget(EditSERVER, 0, 1);
    grid->addWidget(new QLabel(texte.databaseLabel, this), 1, 0);
    FilenameEditDATABASE = new QLineEdit(this);
    FilenameEditDATABASE->setObjectName(QStringLiteral("FilenameEditDATABASE"));
    FilenameEditDATABASE->setMinimumWidth(360);
    ButtonDATEI = new QToolButton(this);
    ButtonDATEI->setText(QStringLiteral("..."));
    auto* file = new QHBoxLayout;
    file->addWidget(FilenameEditDATABASE);
    file->addWidget(ButtonDATEI);
    grid->addLayout(file, 1, 1);
    ButtonSAVE = new QPushButton(QStringLiteral("Speichern"), this);
    ButtonSAVE->setObjectName(QStringLiteral("ButtonSAVE"));
    ButtonSAVE->setDefault(true);
    ButtonABBRUCH = new QPushButton(QStringLiteral("Abbruch"), this);
    ButtonABBRUCH->setObjectName(QStringLiteral("ButtonABBRUCH"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonSAVE);
    buttons->addWidget(ButtonABBRUCH);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(ButtonDATEI, &QToolButton::clicked, this, &TOrtDialog::ChooseFile);
    connect(ButtonSAVE, &QPushButton::clicked, this, &TOrtDialog::ButtonSAVEClick);
    connect(ButtonABBRUCH, &QPushButton::clicked, this, &QDialog::close);
    // A dialog border: the window keeps the size of its fields.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TOrtDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show event from the window system, such as a restore after minimising, must not refill the
    // fields and discard unsaved input.
    if (!event->spontaneous()) FormShow();
}

void TOrtDialog::ButtonSAVEClick() {
    // Save returns nothing, so the window closes whether or not storing worked; a derived class
    // has to report a failure itself, before it returns.
    Save();
    close();
}

void TOrtDialog::ChooseFile() {
    QFileDialog dialog(this);
    // AnyFile also accepts the name of a file that does not exist.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters(filters);
    // An index outside the list leaves the file dialog's own choice of filter.
    if (filterIndex >= 0 && filterIndex < filters.size()) dialog.selectNameFilter(filters[filterIndex]);
    const QFileInfo current(FilenameEditDATABASE->text());
    if (!FilenameEditDATABASE->text().isEmpty()) {
        // Start where the current entry points: "data/club.fdb" opens the folder data below the
        // working directory with club.fdb preselected. An empty field keeps the file dialog's
        // default folder.
        dialog.setDirectory(current.absolutePath());
        dialog.selectFile(current.fileName());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    FilenameEditDATABASE->setText(dialog.selectedFiles().first());
}

} // namespace utilities
