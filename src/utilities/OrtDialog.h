#pragma once
// The window of both database-location dialogs: a server edit, a file-name
// field with a "..." button that opens the file dialog, "Speichern" and
// "Abbruch". The field takes the name as typed or chosen and adds no quotes
// (a path with blanks stays as it is). The programs fill the fields when the
// window is shown (FormShow) and say what "Speichern" writes (Save); both
// buttons close the window.
#include <QDialog>
#include <QStringList>

class QLineEdit;
class QPushButton;
class QToolButton;

namespace utilities {

class TOrtDialog : public QDialog {
    Q_OBJECT
public:
    struct Texte {
        QString caption;
        QString databaseLabel;
        // The file dialog's filters ("Name (*.ext)"); the first one chosen is
        // filterIndex.
        QStringList filters;
        int filterIndex = 0;
    };
    TOrtDialog(const Texte& texte, QWidget* parent = nullptr);

    QLineEdit* EditSERVER;
    QLineEdit* FilenameEditDATABASE;
    QToolButton* ButtonDATEI;
    QPushButton* ButtonSAVE;
    QPushButton* ButtonABBRUCH;

    QStringList Filters() const { return filters; }
    int FilterIndex() const { return filterIndex; }

protected:
    virtual void FormShow() = 0;
    virtual void Save() = 0;
    void showEvent(QShowEvent* event) override;

private:
    void ButtonSAVEClick();
    void ChooseFile();

    QStringList filters;
    int filterIndex;
};

} // namespace utilities
