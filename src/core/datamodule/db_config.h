#pragma once
// Where the database lies: server name (empty = a local file), database file
// and the update flag, kept in the user's settings below "Software\Zelvo".
#include <QString>

class TDbConfig {
public:
    TDbConfig();   // reads the stored values, then clears the update flag
    ~TDbConfig();  // writes all three values back
    TDbConfig(const TDbConfig&) = delete;
    TDbConfig& operator=(const TDbConfig&) = delete;

    // False when the store could not be read or written (the values in
    // memory stay as they are).
    bool ReadConfig();
    bool WriteConfig();
    // Whether the store could be read when the object was made.
    bool ReadAtStart() const { return read_at_start; }

    QString GetDatabaseName() const;
    void SetDatabaseName(const QString& serverName, const QString& databaseName);
    QString GetServerName() const { return server_name; }
    QString GetDatabaseFileName() const { return database_name; }
    void SetUpdate(bool update);
    bool RunUpdate() const { return do_update; }

    static QString DefaultDatabaseFile();

private:
    QString server_name;
    QString database_name;
    bool do_update = false;
    bool read_at_start = true;
};

extern TDbConfig* DbConfig;
