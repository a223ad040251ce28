#pragma once
// Ending, from another thread, the statement a connection runs now: a wait
// for another transaction's row lock ends at once instead of after the lock
// time-out. The statement fails with a DbError that isCancelled() tells;
// its transaction goes on. Without a running statement the connection's
// next statement fails so.
namespace data {

class Connection;
class DbError;

// Safe from any thread while the connection is open; never throws.
void cancelOperation(Connection& connection);
bool isCancelled(const DbError& e);

} // namespace data
