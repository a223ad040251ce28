#pragma once
// Internal: access to Firebird's object interface. Only the data layer's own
// sources include this header.
#include "data/Error.h"

#include <firebird/Interface.h>

#include <QByteArray>
#include <QString>

namespace data::fb {

Firebird::IMaster* master();
Firebird::IUtil* util();
Firebird::IProvider* provider();

// A status object with a throwing wrapper, disposed at scope end.
class Status {
public:
    Status();
    ~Status();
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    Firebird::ThrowStatusWrapper* operator&() { return &wrapper_; }
    Firebird::ThrowStatusWrapper& get() { return wrapper_; }

private:
    Firebird::ThrowStatusWrapper wrapper_;
};

// Converts the engine's error into our exception.
DbError toError(const Firebird::FbException& e, const QString& context = {});
DbError toError(Firebird::IStatus* status, const QString& context = {});

// Releases a reference-counted interface and clears the pointer.
template <class T> void release(T*& p) {
    if (p) {
        p->release();
        p = nullptr;
    }
}

} // namespace data::fb

namespace data {
class Connection;

// The transaction a piece of work runs in: the connection's explicit
// transaction when one runs (unless apart), else a short one of its own that
// commit() commits and the destructor rolls back when commit() was not reached.
class TxScope {
public:
    explicit TxScope(Connection& connection, bool apart = false);
    ~TxScope();
    TxScope(const TxScope&) = delete;
    TxScope& operator=(const TxScope&) = delete;
    Firebird::ITransaction* get() const { return tx_; }
    bool own() const { return own_; }
    void commit();

private:
    Connection& connection_;
    Firebird::ITransaction* tx_ = nullptr;
    bool own_ = false;
};

} // namespace data
