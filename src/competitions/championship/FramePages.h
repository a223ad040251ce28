#pragma once
// The layout the championship's table frames share: a tool bar with the
// navigator and one tool button, then the pages "Bearbeiten" and "Übersicht".
#include <QString>
#include <QStringList>

class QTabWidget;
class QToolBar;
class QToolButton;
class QWidget;
class TDBCheckBox;
class TDBEdit;
class TDBNavigator;
class TDBValueComboBox;

struct FramePages {
    QToolBar* toolBar;
    TDBNavigator* navigator;
    QToolButton* button;
    QTabWidget* pages;
    QWidget* edit;      // "Bearbeiten"
    QWidget* overview;  // "Übersicht"
};

FramePages buildFramePages(QWidget* frame, const QString& buttonText);

// A check box on a field ("T"/"F").
TDBCheckBox* dbCheck(const char* field, const QString& caption);
// An edit on a field.
TDBEdit* dbEdit(const char* field);
// A list on a field: the items shown, the values stored.
TDBValueComboBox* valueList(const QString& field, const QStringList& items, const QStringList& values);
