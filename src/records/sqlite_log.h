#pragma once
// How a SQLite connection of the records leaves the file's write-ahead log when it closes. SQLite
// copies the log into the file when the last connection closes, waiting for the disk twice more
// and removing the log, so that the next program makes it anew and waits for the disk again with
// its first record. A log kept as it is stays on the disk with every record it holds; the next
// program to open the file copies it in while the radio's waits run.
class QSqlDatabase;

namespace xiema {

// Makes the open connection keep the log at close. False where the SQLite of Qt's driver cannot
// be reached (built into the driver): that connection copies the log in at close, as SQLite does.
bool KeepLogAtClose(QSqlDatabase &db);

} // namespace xiema
