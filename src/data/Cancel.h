#pragma once
// Ending, from another thread, the statement a connection runs now: a wait
// for another transaction's row lock ends at once instead of after the lock
// time-out. The statement fails with a DbError that isCancelled() tells;
// its transaction goes on. Without a call of the connection in the engine
// nothing happens; a cancel that reaches the engine as a call ends is told
// by the connection's next call.
namespace data {

class Connection;
class DbError;

// Safe from any thread while the connection is open; never throws.
void cancelOperation(Connection& connection);
bool isCancelled(const DbError& e);

} // namespace data
