#pragma once
// Cancels every result dialog D that opens (its "&Schließen"), noting for
// whom (the data module's current shooter number) and with which owner it
// opened, and whether it was the one `global` points to.
#include "core/datamodule/dm.h"
#include "data/Dataset.h"
#include "data/Field.h"

#include <QApplication>
#include <QList>
#include <QPushButton>
#include <QTimer>

template <class D> struct DialogWatch {
    struct Seen {
        int schuetzenNr;
        QObject* owner;
        bool global;
    };
    QList<Seen> seen;
    QTimer timer;
    explicit DialogWatch(D* const* global = nullptr) {
        QObject::connect(&timer, &QTimer::timeout, [this, global] {
            auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
            if (!d) return;
            seen.append({DM1->TTeilnehmer.FieldByName("SCHUETZEN_NR").AsInteger(), d->parent(),
                         global && *global == d});
            d->BitBtnABBRECHEN->click();
        });
        timer.start(5);
    }
    QList<int> numbers() const {
        QList<int> n;
        for (const Seen& s : seen)
            n << s.schuetzenNr;
        return n;
    }
    QList<QObject*> owners() const {
        QList<QObject*> o;
        for (const Seen& s : seen)
            o << s.owner;
        return o;
    }
};
