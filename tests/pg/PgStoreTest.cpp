// What only a library on a database server has: the program's confined role, the server's errors,
// login failures, lost connections and the server file's URI.

#include "common/Fault.h"
#include "dm/DmConstants.h"
#include "dm/local/LocalErrors.h"
#include "dm/local/LocalServer.h"
#include "dm/local/LocalSql.h"
#include "dm/local/PgLibraryStore.h"
#include "pg/TestStores.h"
#include "support/ExpectFault.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace vantrelis::testing {
namespace {

using dm::kEngineMssql;
using namespace dm::local;

const QString kProgramRole = QStringLiteral("vantrelis_program");

class PgStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        VANTRELIS_REQUIRE_PG();
        m_cluster = PgCluster::Shared();
        m_library = std::make_unique<TestStores>(StoreKind::Postgres, kEngineMssql, QStringLiteral("PGLIB"));
        owner().execute(QStringLiteral("INSERT INTO DOCSADM.PEOPLE (SYSTEM_ID, USER_ID) VALUES (?1, ?2)"),
                        {owner().nextKey(QStringLiteral("SYSTEMKEY")), QStringLiteral("GARY")});
    }
    LibraryStore& owner() { return *m_library->store(); }
    PgLibraryStore& ownerPg() { return static_cast<PgLibraryStore&>(owner()); }
    std::shared_ptr<PgLibraryStore> openAsProgram() {
        m_cluster->createRole(kProgramRole);
        ownerPg().grantProgramRole(kProgramRole);
        return PgLibraryStore::Open(m_cluster->uri(m_library->databaseName(), kProgramRole), kEngineMssql);
    }
    QString writeServerFile(const QString& database) {
        const QString path = m_folder.filePath(QStringLiteral("dm-server.ini"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QStringLiteral(
                       "[Server]\nUser=gary\nLibraries=PGLIB\n\n[Library.PGLIB]\nDatabase=%1\nEngine=10\n")
                       .arg(database)
                       .toUtf8());
        return path;
    }

    PgCluster* m_cluster = nullptr;
    std::unique_ptr<TestStores> m_library;
    QTemporaryDir m_folder;
};

TEST_F(PgStoreTest, TheProgramsRoleReadsAndWritesRowsOnly) {
    const auto program = openAsProgram();
    EXPECT_EQ(program->libraryName(), QStringLiteral("PGLIB")) << "named by its own REMOTE_LIBRARIES row";
    EXPECT_GT(program->nextKey(QStringLiteral("SYSTEMKEY")), 101);
    EXPECT_EQ(
        program->execute(QStringLiteral("INSERT INTO DOCSADM.SECURITY (THING, PERSONORGROUP, ACCESSRIGHTS) "
                                        "VALUES (?1, ?2, ?3)"),
                         {1, 101, 255}),
        1);
    EXPECT_EQ(program->execute(
                  QStringLiteral("UPDATE DOCSADM.PEOPLE SET FULL_NAME = 'Gary' WHERE USER_ID = 'gary'")),
              1);
    EXPECT_EQ(program->execute(QStringLiteral("DELETE FROM DOCSADM.SECURITY")), 1);
    // Whatever changes the schema or reaches beyond it is the owner's.
    for (const char* ddl : {"CREATE TABLE DOCSADM.EXTRA (A INTEGER)", "DROP TABLE DOCSADM.PEOPLE",
                            "ALTER TABLE DOCSADM.PEOPLE ADD COLUMN EXTRA TEXT",
                            "CREATE INDEX X ON DOCSADM.PEOPLE (FULL_NAME)", "TRUNCATE DOCSADM.PEOPLE",
                            "CREATE TABLE public.extra (a integer)", "SELECT pg_read_file('/etc/passwd')"}) {
        SCOPED_TRACE(ddl);
        ExpectFault(kErrorNotAuthorized, [&] { program->execute(QString::fromUtf8(ddl)); });
        TextResult result;
        ExpectFault(kErrorNotAuthorized, [&] { program->queryText(QString::fromUtf8(ddl), result); });
    }
    EXPECT_EQ(owner().scalar(QStringLiteral("SELECT COUNT(*) FROM DOCSADM.PEOPLE")).toLongLong(), 1);
}

TEST_F(PgStoreTest, ARefusedPrivilegeIsReportedAsRefusedAndNamesTheStatement) {
    const auto program = openAsProgram();
    owner().execute(QStringLiteral("REVOKE DELETE ON DOCSADM.SECURITY FROM ") + kProgramRole);
    const QString text = ExpectFault(
        kErrorNotAuthorized, [&] { program->execute(QStringLiteral("DELETE FROM DOCSADM.SECURITY")); });
    EXPECT_TRUE(text.contains(QLatin1String("DELETE FROM DOCSADM.SECURITY"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("PGLIB"))) << text.toStdString();
    // Tables the owner adds later are the program's to write as well.
    owner().execute(QStringLiteral("CREATE TABLE DOCSADM.LATER (A BIGINT)"));
    EXPECT_EQ(program->execute(QStringLiteral("INSERT INTO DOCSADM.LATER (A) VALUES (1)")), 1);
}

TEST_F(PgStoreTest, AMissingServerIsALoginFailureThatNamesIt) {
    const QString uri = QStringLiteral("postgresql://gary@/pglib?host=/nonexistent/socket/folder&port=5999");
    const QString text =
        ExpectFault(kErrorServerUnreachable, [&] { PgLibraryStore::Open(uri, kEngineMssql, "PGLIB"); });
    EXPECT_TRUE(text.contains(uri)) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("PGLIB"))) << text.toStdString();
    // A database the server does not have, and a role it does not know, fail the same way.
    ExpectFault(kErrorServerUnreachable,
                [&] { PgLibraryStore::Open(m_cluster->uri(QStringLiteral("no_such_db")), kEngineMssql); });
    ExpectFault(kErrorServerUnreachable, [&] {
        PgLibraryStore::Open(m_cluster->uri(m_library->databaseName(), QStringLiteral("nobody")),
                             kEngineMssql);
    });
    // The login of the server file fails with the reason, and no token.
    const auto server = LocalServer::Load(writeServerFile(uri));
    EXPECT_TRUE(server->login().isEmpty());
    EXPECT_TRUE(server->lastError().contains(uri)) << server->lastError().toStdString();
}

TEST_F(PgStoreTest, PasswordsNeverReachAMessage) {
    EXPECT_EQ(PgLibraryStore::PrintableUri(
                  QStringLiteral("postgresql://gary:secret@db.example:5433/lib?sslmode=require")),
              QStringLiteral("postgresql://gary@db.example:5433/lib?sslmode=require"));
    EXPECT_EQ(PgLibraryStore::PrintableUri(QStringLiteral("postgresql:///lib?host=/run/pg&password=secret")),
              QStringLiteral("postgresql:///lib?host=/run/pg"));
    const QString text = ExpectFault(kErrorServerUnreachable, [&] {
        PgLibraryStore::Open(QStringLiteral("postgresql://gary:secret@/lib?host=/nonexistent"), kEngineMssql);
    });
    EXPECT_FALSE(text.contains(QLatin1String("secret"))) << text.toStdString();
}

TEST_F(PgStoreTest, ALostConnectionFailsTheStatementAndTheServerOpensTheLibraryAgain) {
    const auto server = LocalServer::Load(writeServerFile(m_library->database()));
    ASSERT_FALSE(server->login().isEmpty()) << server->lastError().toStdString();
    const auto first = server->store(QStringLiteral("PGLIB"));
    const QVariant pid = first->scalar(QStringLiteral("SELECT pg_backend_pid()"));
    first->begin();
    first->execute(QStringLiteral("INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID) VALUES (1, 'HALF')"));
    owner().scalar(QStringLiteral("SELECT pg_terminate_backend(?1)"), {pid});
    const QString text = ExpectFault(kErrorConnectionLost, [&] {
        first->execute(
            QStringLiteral("INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID) VALUES (2, 'OTHER')"));
    });
    EXPECT_TRUE(text.contains(QLatin1String("PGLIB"))) << text.toStdString();
    EXPECT_TRUE(first->replaced());
    EXPECT_FALSE(first->inTransaction());
    first->rollback();
    ExpectFault(kErrorConnectionLost, [&] { first->scalar(QStringLiteral("SELECT 1")); });
    // The library is left whole: the half-done transaction is gone.
    EXPECT_EQ(owner().scalar(QStringLiteral("SELECT COUNT(*) FROM DOCSADM.CLIENT")).toLongLong(), 0);
    const auto again = server->store(QStringLiteral("PGLIB"));
    EXPECT_NE(again, first);
    EXPECT_EQ(again->scalar(QStringLiteral("SELECT COUNT(*) FROM DOCSADM.PEOPLE")).toLongLong(), 1);
}

TEST_F(PgStoreTest, AServerFileNamesALibraryByItsUri) {
    const auto server = LocalServer::Load(writeServerFile(m_library->database()));
    EXPECT_EQ(server->databaseFile(QStringLiteral("pglib")), m_library->database()) << "a URI is not a path";
    const QString token = server->login();
    ASSERT_FALSE(token.isEmpty()) << server->lastError().toStdString();
    ExpectFault(kErrorLibraryUnknown, [&] { server->library(QStringLiteral("PGLIB")); });
    LocalSql sql(server);
    sql.setToken(token);
    sql.setLibrary(QStringLiteral("PGLIB"));
    ASSERT_EQ(sql.execute(QStringLiteral("SELECT USER_ID FROM DOCSADM.PEOPLE WHERE USER_ID = 'gary'")), 0)
        << sql.errorText().toStdString();
    EXPECT_EQ(sql.columnValue(1), QStringLiteral("GARY"));
    // Server commands are answered as on any MSSQL library.
    EXPECT_EQ(sql.execute(QStringLiteral("set dateformat mdy")), 0);
    ASSERT_EQ(sql.execute(QStringLiteral("SP_DBOPTION PGLIB,'QUOTED_IDENTIFIER'")), 0)
        << sql.errorText().toStdString();
    EXPECT_EQ(sql.columnValue(2), QStringLiteral("ON"));
    EXPECT_EQ(sql.execute(QStringLiteral("SP_DBOPTION PGLIB,'QUOTED_IDENTIFIER','OFF'")), 0)
        << sql.errorText().toStdString();
    ASSERT_EQ(sql.execute(QStringLiteral("SP_DBOPTION PGLIB,'QUOTED_IDENTIFIER'")), 0);
    EXPECT_EQ(sql.columnValue(2), QStringLiteral("OFF"));
    EXPECT_NE(sql.execute(QStringLiteral("SELECT * FROM DOCSADM.NOPE")), 0);
    EXPECT_EQ(sql.errorNumber(), kErrorSqlite);
}

TEST_F(PgStoreTest, CreatingRefusesADatabaseThatHoldsALibrary) {
    const QString text = ExpectFault(kErrorFileExists, [&] {
        PgLibraryStore::Create(m_library->database(), kEngineMssql, QStringLiteral("AGAIN"));
    });
    EXPECT_TRUE(text.contains(QLatin1String("DOCSADM"))) << text.toStdString();
    EXPECT_EQ(owner().scalar(
                  QStringLiteral("SELECT LIBRARY_NAME FROM DOCSADM.REMOTE_LIBRARIES WHERE SYSTEM_ID = 0")),
              QVariant(QStringLiteral("PGLIB")));
}

TEST_F(PgStoreTest, AnIncompleteLibraryIsRefusedWithWhatItLacks) {
    const QString empty = m_cluster->createDatabase(QStringLiteral("empty"));
    QString text = ExpectFault(kErrorSchemaIncomplete,
                               [&] { PgLibraryStore::Open(m_cluster->uri(empty), kEngineMssql); });
    EXPECT_TRUE(text.contains(QLatin1String("the schema DOCSADM"))) << text.toStdString();

    owner().execute(QStringLiteral("ALTER TABLE DOCSADM.PEOPLE DROP COLUMN FULL_NAME"));
    owner().execute(QStringLiteral("DROP TABLE DOCSADM.MATTER"));
    text = ExpectFault(kErrorSchemaIncomplete, [&] { m_library->openAgain(); });
    EXPECT_TRUE(text.contains(QLatin1String("tables MATTER"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("columns PEOPLE.FULL_NAME"))) << text.toStdString();

    owner().execute(QStringLiteral("DELETE FROM DOCSADM.REMOTE_LIBRARIES"));
    m_cluster->run(m_library->databaseName(),
                   QStringLiteral("ALTER TABLE docsadm.people ADD COLUMN full_name text; "
                                  "CREATE TABLE docsadm.matter (system_id bigint, matter_id "
                                  "text, matter_name text, client_id bigint)"));
    text = ExpectFault(kErrorSchemaIncomplete, [&] { m_library->openAgain(); });
    EXPECT_TRUE(text.contains(QLatin1String("REMOTE_LIBRARIES row"))) << text.toStdString();
}

TEST_F(PgStoreTest, AFailedStatementInATransactionIsNeverCommittedQuietly) {
    owner().begin();
    owner().execute(QStringLiteral("INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID) VALUES (1, 'ONE')"));
    ExpectFault(kErrorConstraint, [&] {
        owner().execute(
            QStringLiteral("INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID) VALUES (1, 'TWO')"));
    });
    ExpectFault(kErrorTransaction, [&] { owner().commit(); });
    owner().rollback();
    EXPECT_EQ(owner().scalar(QStringLiteral("SELECT COUNT(*) FROM DOCSADM.CLIENT")).toLongLong(), 0);
    // A savepoint's failure is undone with the savepoint; the outer transaction goes on.
    owner().begin();
    owner().execute(QStringLiteral("INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID) VALUES (1, 'ONE')"));
    owner().begin();
    ExpectFault(kErrorConstraint, [&] {
        owner().execute(
            QStringLiteral("INSERT INTO DOCSADM.CLIENT (SYSTEM_ID, CLIENT_ID) VALUES (1, 'TWO')"));
    });
    owner().rollback();
    owner().commit();
    EXPECT_EQ(owner().scalar(QStringLiteral("SELECT CLIENT_ID FROM DOCSADM.CLIENT")),
              QVariant(QStringLiteral("ONE")));
}

TEST(PgErrorMappingTest, ServerStatesMapToTheErrorTable) {
    struct Row {
        const char* state;
        qint64 number;
    };
    const Row rows[] = {
        {"42501", kErrorNotAuthorized},
        {"42601", kErrorSqlite},
        {"42P01", kErrorSqlite},
        {"42703", kErrorSqlite},
        {"23505", kErrorConstraint},
        {"23502", kErrorConstraint},
        {"40001", kErrorLocked},
        {"40P01", kErrorLocked},
        {"55P03", kErrorLocked},
        {"53100", kErrorDiskFull},
        {"XX001", kErrorCorrupt},
        {"08006", kErrorConnectionLost},
        {"57P01", kErrorConnectionLost},
        {"28P01", kErrorServerUnreachable},
        {"3D000", kErrorServerUnreachable},
        {"25006", kErrorReadOnly},
        {"25P02", kErrorTransaction},
        {"22P02", kErrorSqlite},
        {"P0001", kErrorSqlite},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.state);
        EXPECT_EQ(PgLibraryStore::ErrorNumberFor(QString::fromLatin1(row.state)), row.number);
    }
    for (const LocalError& error : kLocalErrors) {
        EXPECT_NE(error.number, 0);
        EXPECT_NE(error.number, 9);
    }
}

} // namespace
} // namespace vantrelis::testing
