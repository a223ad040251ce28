#pragma once
// Number texts of the hand-correction audit (HANDEINGABE): as the
// workstation's locale writes a number with up to 15 significant digits and
// no group separator; empty for an empty column.
#include <QLocale>
#include <QString>
#include <QVariant>

class AuditNumberText {
public:
    AuditNumberText();
    QString operator()(const QVariant& v) const;
    QString operator()(double d) const;

private:
    QLocale locale_;
    QString point_, minus_;
    bool asciiDigits_ = false;
};
