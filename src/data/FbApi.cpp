/*
 * Gives the data layer its access to the Firebird client library and turns the client's errors
 * into DbError. The interface pointers are fetched on first use and then shared by the whole
 * process. The first master() call already enters the library, so the environment must be set
 * before it. toError keeps codes and arguments apart from the readable text, because DbError's
 * tests and refusalOf work on the codes.
 */
#include "data/FbApi.h"

#include <QStringList>

using namespace Firebird;

namespace data::fb {

IMaster* master() {
    static IMaster* m = fb_get_master_interface();
    return m;
}

IUtil* util() {
    static IUtil* u = master()->getUtilInterface();
    return u;
}

IProvider* provider() {
    // Kept for the life of the process: releasing it during static
    // destruction races the engine's own shutdown.
    static IProvider* p = master()->getDispatcher();
    return p;
}

Status::Status() : wrapper_(master()->getStatus()) {}
Status::~Status() {
    wrapper_.dispose();
}

DbError toError(IStatus* status, const QString& context) {
    const ISC_STATUS* v = status->getErrors();
    QList<DbError::Code> codes;
    // The vector is a row of tags, each followed by its values. A gds tag opens a code and later
    // arguments belong to it: kUniqueKeyViolation, then the string "PK_X", gives one code with
    // args "PK_X".
    for (const ISC_STATUS* p = v; p && *p != isc_arg_end;) {
        const ISC_STATUS arg = *p++;
        switch (arg) {
        case isc_arg_gds: {
            DbError::Code c;
            c.gds = long(*p++);
            codes.append(c);
            break;
        }
        case isc_arg_string:
        case isc_arg_interpreted:
        case isc_arg_sql_state: {
            const char* s = reinterpret_cast<const char*>(*p++);
            // Interpreted text and SQL state are stepped over, or they would shift the arguments.
            if (arg == isc_arg_string && !codes.isEmpty()) codes.last().args.append(QString::fromUtf8(s));
            break;
        }
        // Takes two slots, length then pointer; the length bounds the text.
        case isc_arg_cstring: {
            const auto len = int(*p++);
            const char* s = reinterpret_cast<const char*>(*p++);
            if (!codes.isEmpty()) codes.last().args.append(QString::fromUtf8(s, len));
            break;
        }
        case isc_arg_number:
            if (!codes.isEmpty()) codes.last().args.append(QString::number(long(*p)));
            ++p;
            break;
        case isc_arg_warning:
            // Warnings follow the errors; stop there.
            p = nullptr;
            break;
        default:
            ++p;
            break;
        }
        if (!p) break;
    }
    char buf[4096];
    util()->formatStatus(buf, sizeof buf, status);
    QStringList lines = QString::fromUtf8(buf).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (QString& l : lines) {
        // Follow-up lines of the formatted status start with a dash, which is dropped.
        if (l.startsWith(QLatin1Char('-'))) l.remove(0, 1);
        l = l.trimmed();
    }
    const int sqlCode = v ? int(isc_sqlcode(v)) : 0;
    return DbError(lines.join(QLatin1Char('\n')), sqlCode, codes, context);
}

DbError toError(const FbException& e, const QString& context) {
    return toError(e.getStatus(), context);
}

} // namespace data::fb

namespace data {

QString sqlCodeText(int sqlCode) {
    if (sqlCode == 0) return {};
    char buf[1024] = {};
    // One byte less than the buffer, so its last zero stays as the end.
    isc_sql_interprete(short(sqlCode), buf, short(sizeof buf - 1));
    return QString::fromUtf8(buf).trimmed();
}

} // namespace data
