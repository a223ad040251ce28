#pragma once
// The lower part the import dialogs share: status list, progress bar, the
// "Importieren"/"Schließen" buttons and a status bar, with the object names
// the dialogs and their tests find them by.
class QListWidget;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QVBoxLayout;
class QWidget;

namespace exchange {

struct ImportLeiste {
    QListWidget* status;
    QProgressBar* progress;
    QPushButton* importieren;
    QPushButton* schliessen;
    QStatusBar* statusBar;
};

// Adds the parts to v below what it holds; the parts belong to parent.
ImportLeiste AddImportLeiste(QWidget* parent, QVBoxLayout* v);

} // namespace exchange
