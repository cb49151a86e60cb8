#include "desktop/TdmMain.h"

#include "shared/DatabaseCreation.h"
#include "shared/IniFile.h"
#include "shared/Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

namespace quorist::desktop {

namespace {

bool startDetached(const QString& program, const QStringList& args)
{
    return QProcess::startDetached(program, args);
}

} // namespace

TdmMain::TdmMain(const IniFile& settings, const ExceptionBox& exceptionBox)
    : qryWork(dbMain)
    , qryNextId(dbMain)
    , m_startProcess(startDetached)
{
    try {
        DataModuleCreate(settings);
    } catch (const std::exception& e) {
        // The program starts without a connection; the user has been told why.
        if (exceptionBox)
            exceptionBox(e);
    }
}

TdmMain::~TdmMain() = default;

void TdmMain::DataModuleCreate(const IniFile& settings)
{
    using namespace settings;
    dbMain.setPath(settings.ReadString(SectionSettings, KeyDatabase, DefaultDatabase));
    dbMain.setUsername(settings.ReadString(SectionSettings, KeyUsername, DefaultUsername));
    dbMain.setPassword(settings.ReadString(SectionSettings, KeyPassword, DefaultPassword));
    // The per-user default database is made at an account's first start. Any other path is
    // the user's own (another folder, a disk, a server) and must exist: it is never created.
    const std::string defaultPath = db::defaultDatabasePath();
    if (dbMain.connectionString() == defaultPath)
        db::createDatabaseIfMissing(defaultPath, dbMain.username(), dbMain.password());
    dbMain.setConnected(true);
}

bool TdmMain::OpenQuery(const std::string& sql)
{
    qryWork.close();
    qryWork.setSql(sql);
    qryWork.open();
    return !qryWork.isEmpty();
}

bool TdmMain::ExecQuery(const std::string& sql)
{
    try {
        qryWork.close();
        qryWork.setSql(sql);
        qryWork.execSql();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

int TdmMain::GetNextId(const std::string& generator)
{
    int result = -1;
    qryNextId.setSql("select gen_id(" + generator + ", 1) from rdb$database");
    qryNextId.open();
    if (qryNextId.recordCount() > 0)
        result = static_cast<int>(qryNextId.fieldByName("gen_id").asInteger());
    qryNextId.close();
    return result;
}

QString TdmMain::rankProcessorPath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("wardbatch"));
}

void TdmMain::StartRankProcessor()
{
    // Several copies may run at once; each makes its own pass and ends.
    if (m_startProcess)
        m_startProcess(rankProcessorPath(), {QStringLiteral("2")});
}

} // namespace quorist::desktop
