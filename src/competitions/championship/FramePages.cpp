/*
 * Builds the common skeleton of a frame, a tool bar with navigator and one button above an edit
 * and an overview page, and creates data controls that know their field but not yet their dataset.
 */
#include "competitions/championship/FramePages.h"

#include "core/widgets/DBControls.h"

#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

FramePages buildFramePages(QWidget* frame, const QString& buttonText) {
    FramePages f;
    auto* layout = new QVBoxLayout(frame);
    f.toolBar = new QToolBar(frame);
    f.navigator = new TDBNavigator(f.toolBar);
    f.toolBar->addWidget(f.navigator);
    f.button = new QToolButton(f.toolBar);
    f.button->setText(buttonText);
    f.toolBar->addWidget(f.button);
    layout->addWidget(f.toolBar);
    f.pages = new QTabWidget(frame);
    // Created without a parent; addTab hands both pages to the tab widget, which then owns them.
    f.edit = new QWidget;
    f.overview = new QWidget;
    f.pages->addTab(f.edit, QStringLiteral("Bearbeiten"));
    f.pages->addTab(f.overview, QStringLiteral("Übersicht"));
    layout->addWidget(f.pages);
    return f;
}

// Has no parent, like the two below: the caller must place it in a layout and set its data source.
TDBCheckBox* dbCheck(const char* field, const QString& caption) {
    auto* c = new TDBCheckBox(caption);
    c->setDataField(QString::fromLatin1(field));
    return c;
}

TDBEdit* dbEdit(const char* field) {
    auto* e = new TDBEdit;
    e->setDataField(QString::fromLatin1(field));
    return e;
}

TDBValueComboBox* valueList(const QString& field, const QStringList& items, const QStringList& values) {
    auto* c = new TDBValueComboBox;
    c->setDataField(field);
    c->setItems(items);
    c->setValues(values);
    return c;
}
