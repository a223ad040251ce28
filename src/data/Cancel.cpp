/*
 * Asks the engine to end a connection's running statement, and recognises by its code the error
 * that statement then fails with.
 */
#include "data/Cancel.h"

#include "data/Connection.h"
#include "data/Error.h"
#include "data/FbApi.h"

namespace data {

void cancelOperation(Connection& connection) {
    Firebird::IAttachment* a = connection.attachment();
    if (!a) return;
    fb::Status st;
    try {
        a->cancelOperation(&st, fb_cancel_raise);
    } catch (const Firebird::FbException&) {
        // Nothing runs that could be ended.
    }
}

bool isCancelled(const DbError& e) {
    return e.hasCode(isc_cancelled);
}

} // namespace data
