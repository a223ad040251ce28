/*
 * Builds the shared lower part of an import dialog and returns plain pointers to its widgets,
 * which parent owns and deletes. No signals are connected here, so the caller wires the buttons.
 */
#include "exchange/ImportLeiste.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace exchange {

ImportLeiste AddImportLeiste(QWidget* parent, QVBoxLayout* v) {
    ImportLeiste l;
    v->addWidget(new QLabel("Status:", parent));
    l.status = new QListWidget(parent);
    l.status->setObjectName("ListBoxSTATUS");
    // Stretch 1 lets the list take the spare height, ahead of the parts added without stretch.
    v->addWidget(l.status, 1);
    l.progress = new QProgressBar(parent);
    l.progress->setObjectName("ProgressBar");
    v->addWidget(l.progress);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    l.importieren = new QPushButton("Importieren", parent);
    l.importieren->setObjectName("ButtonIMPORT");
    l.schliessen = new QPushButton("Schließen", parent);
    l.schliessen->setObjectName("ButtonABBRUCH");
    buttons->addWidget(l.importieren);
    buttons->addWidget(l.schliessen);
    v->addLayout(buttons);
    l.statusBar = new QStatusBar(parent);
    v->addWidget(l.statusBar);
    return l;
}

} // namespace exchange
