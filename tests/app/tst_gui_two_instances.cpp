// Two tarvik program instances, each with a working folder of its own linked to one server,
// on a display of their own: A shows a unit's Cash Flow Report, B types a new Sales figure
// of that unit into its cash flow grid, and A's report follows within 2 s of B's commit
// without anybody touching A. The windows are driven as a user drives them (xdotool keys).
#include "CliProcess.h"
#include "store/Database.h"
#include "store/ServerConnection.h"
#include "store/Sql.h"
#include "support/PgServer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvik;
using tarvik::test::PgServer;
using tarvik::test::Run;

namespace {

// Atlantic Foods, the first unit by name in the demo data.
constexpr int Unit = 3;
constexpr double Typed = 700000000.0;

bool haveTools()
{
    for (const char *tool : {"Xvfb", "xdotool", "import"})
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    return true;
}

// An X display of the test's own (Xvfb picks a free number), with openbox for the windows'
// frames and focus where it is installed.
class XDisplay
{
public:
    ~XDisplay()
    {
        for (QProcess *p : {&m_wm, &m_server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(5000))
                p->kill();
            p->waitForFinished(5000);
        }
    }

    bool start(const QString &dir)
    {
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                                                QStringLiteral("0"), QStringLiteral("1600x1000x24"),
                                                QStringLiteral("-nolisten"), QStringLiteral("tcp")});
        QElapsedTimer t;
        t.start();
        while (!m_server.canReadLine() && t.elapsed() < 20000 && m_server.state() != QProcess::NotRunning)
            m_server.waitForReadyRead(200);
        const QByteArray number = m_server.readLine().trimmed();
        if (number.isEmpty())
            return false;
        m_name = QStringLiteral(":") + QString::fromLatin1(number);
        if (!QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty()) {
            // Windows as the programs place them, never maximized: two side by side.
            const QString rc = QDir(dir).filePath(QStringLiteral("rc.xml"));
            QFile f(rc);
            if (f.open(QIODevice::WriteOnly))
                f.write("<?xml version=\"1.0\"?>\n<openbox_config xmlns=\"http://openbox.org/3.4/rc\">\n"
                        "<applications><application class=\"*\"><maximized>no</maximized></application>"
                        "</applications>\n</openbox_config>\n");
            f.close();
            m_wm.setProcessEnvironment(environment());
            m_wm.start(QStringLiteral("openbox"), {QStringLiteral("--config-file"), rc});
            m_wm.waitForStarted();
            QTest::qWait(500);
        }
        return true;
    }

    bool managed() const { return m_wm.state() == QProcess::Running; }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_name);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        return env;
    }

    bool xdotool(const QStringList &args, QString *out = nullptr) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral("xdotool"), args);
        if (!p.waitForFinished(20000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return false;
        if (out)
            *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
        return true;
    }

    // The first visible window of `pid` whose title holds `title`, waited for; empty if none.
    QString window(qint64 pid, const QString &title, int timeoutMs = 20000) const
    {
        QElapsedTimer t;
        t.start();
        do {
            QString found;
            if (xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), title},
                        &found) &&
                !found.isEmpty())
                return found.split(QLatin1Char('\n')).first();
            QTest::qWait(100);
        } while (t.elapsed() < timeoutMs);
        return {};
    }

    // Gives `window` the keyboard, then presses `keys` one after another (xdotool key names;
    // "type:TEXT" types TEXT), with the time a menu or a window takes to open between them.
    bool keys(const QString &window, const QStringList &keys) const
    {
        if (!xdotool({managed() ? QStringLiteral("windowactivate") : QStringLiteral("windowfocus"),
                      QStringLiteral("--sync"), window}))
            return false;
        QTest::qWait(200);
        for (const QString &k : keys) {
            if (!xdotool(k.startsWith(QLatin1String("type:"))
                             ? QStringList{QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), k.mid(5)}
                             : QStringList{QStringLiteral("key"), k}))
                return false;
            QTest::qWait(300);
        }
        return true;
    }

    bool place(const QString &window, int x, int y, int w, int h) const
    {
        return xdotool({QStringLiteral("windowsize"), QStringLiteral("--sync"), window, QString::number(w),
                        QString::number(h), QStringLiteral("windowmove"), QStringLiteral("--sync"), window,
                        QString::number(x), QString::number(y)});
    }

    // A picture of `window` (or of the whole screen: "root").
    QImage grab(const QString &window, const QString &file) const
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(QStringLiteral("import"), {QStringLiteral("-window"), window, file});
        if (!p.waitForFinished(20000) || p.exitCode() != 0)
            return {};
        return QImage(file);
    }

private:
    QProcess m_server, m_wm;
    QString m_name;
};

// One program instance on a working folder, ended with the test.
class Instance
{
public:
    ~Instance()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool start(const XDisplay &display, const QString &folder, const QString &settings)
    {
        QProcessEnvironment env = display.environment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings);
        m_process.setProcessEnvironment(env);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral(TARVIK_GUI), {folder});
        return m_process.waitForStarted(20000);
    }
    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

private:
    QProcess m_process;
};

QVariant localValue(const QString &localFile, const QString &sql)
{
    QSqlDatabase db;
    if (Database::openPlain(localFile, true, db))
        return {};
    QVariant v;
    const auto e = scalar(db, sql, v);
    Database::close(db);
    return e ? QVariant() : v;
}

// The report's part of a picture of the main window: below its menu bar, above its status bar
// (whose note of the change is another matter).
QImage reportArea(const QImage &window)
{
    return window.copy(0, 60, window.width(), window.height() - 100);
}

} // namespace

class tst_gui_two_instances : public QObject
{
    Q_OBJECT

private slots:
    void viewFollowsTheOtherInstancesSave();

private:
    PgServer m_server;
    QTemporaryDir m_dir;
};

void tst_gui_two_instances::viewFollowsTheOtherInstancesSave()
{
    if (!haveTools()) {
        if (test::onCi())
            QFAIL("Xvfb, xdotool and ImageMagick's import are needed on CI");
        QSKIP("Xvfb, xdotool or ImageMagick's import is not installed");
    }
    TARVIK_START_PG_SERVER(m_server);
    QVERIFY(m_server.createDatabase(QStringLiteral("team")));
    const QString uri = m_server.uri(QStringLiteral("team"));
    const QString alpha = m_dir.filePath(QStringLiteral("alpha")), beta = m_dir.filePath(QStringLiteral("beta"));
    for (const QString &folder : {alpha, beta}) {
        QStringList args{QStringLiteral("init"), folder, QStringLiteral("--data-server"), uri};
        if (folder == alpha)
            args << QStringLiteral("--demo");
        const Run r = test::cli(args);
        QVERIFY2(r.code == 0, qPrintable(r.out + r.err));
    }
    // Pictures for looking at: into TARVIK_SCREENSHOT_DIR when set.
    const QString shots = qEnvironmentVariableIsEmpty("TARVIK_SCREENSHOT_DIR")
                              ? m_dir.path()
                              : qEnvironmentVariable("TARVIK_SCREENSHOT_DIR");
    const auto shot = [&](const QString &name) { return QDir(shots).filePath(name + QStringLiteral(".png")); };

    XDisplay display;
    QVERIFY2(display.start(m_dir.path()), "Xvfb did not start");
    qInfo("window manager: %s", display.managed() ? "openbox" : "none");
    Instance a, b;
    QVERIFY(a.start(display, alpha, m_dir.filePath(QStringLiteral("settings-a"))));
    QVERIFY(b.start(display, beta, m_dir.filePath(QStringLiteral("settings-b"))));
    const QString windowA = display.window(a.pid(), QStringLiteral("alpha"));
    const QString windowB = display.window(b.pid(), QStringLiteral("beta"));
    QVERIFY2(!windowA.isEmpty() && !windowB.isEmpty(), "a main window did not show");
    QTest::qWait(2000); // the splash closes
    // Side by side, their title bars on the screen.
    QVERIFY(display.place(windowA, 0, 24, 796, 940));
    QVERIFY(display.place(windowB, 804, 24, 796, 940));

    // Each chooses the unit (Data > Business Units > Select..., the first); A opens its
    // Cash Flow Report, B its cash flow grid.
    const QStringList chooseUnit{QStringLiteral("alt+d"), QStringLiteral("b"), QStringLiteral("s"),
                                 QStringLiteral("Down"), QStringLiteral("Return")};
    QVERIFY(display.keys(windowA, chooseUnit + QStringList{QStringLiteral("alt+a"), QStringLiteral("f"),
                                                           QStringLiteral("r")}));
    QVERIFY(display.keys(windowB, chooseUnit + QStringList{QStringLiteral("alt+d"), QStringLiteral("c")}));
    // The grid's first row: the unit's first year of figures.
    QSqlDatabase server;
    QVERIFY(!ServerConnection::open(m_server.conninfo(QStringLiteral("team")), server));
    QVariant first;
    QVERIFY(!scalar(server, QStringLiteral("SELECT min(Year) FROM Cash_Flow_Data WHERE BU_id = %1").arg(Unit), first));
    const int year = first.toInt();
    const QString localA = QDir(alpha).filePath(LocalFileName);
    const QString sales =
        QStringLiteral("SELECT Sales FROM Cash_Flow_Results WHERE BU_id = %1 AND Year = %2").arg(Unit).arg(year);
    QTRY_VERIFY_WITH_TIMEOUT(localValue(localA, sales).toDouble() > 0, 20000);
    QVERIFY(localValue(localA, sales).toDouble() != Typed);
    QTest::qWait(1500);
    const QImage before = display.grab(windowA, shot(QStringLiteral("a-before")));
    QVERIFY(!before.isNull());
    // Nothing moves on A's screen by itself: a difference later is the change's.
    QTest::qWait(1500);
    QCOMPARE(reportArea(display.grab(windowA, m_dir.filePath(QStringLiteral("a-still.png")))), reportArea(before));

    // B types the year's Sales and leaves the row, which saves it.
    const QString stored = QStringLiteral("SELECT Sales FROM Cash_Flow_Data WHERE BU_id = %1 AND Year = %2").arg(Unit).arg(year);
    display.grab(QStringLiteral("root"), shot(QStringLiteral("both-before")));
    QVERIFY(display.keys(windowB, {QStringLiteral("Right"), QStringLiteral("type:%1").arg(qint64(Typed)),
                                   QStringLiteral("Return")}));
    QVERIFY(display.keys(windowB, {QStringLiteral("Down")}));
    // From B's commit, as the test sees it: A's report is recalculated from the server.
    QElapsedTimer clock;
    clock.start();
    qint64 committed = -1, followed = -1;
    while (clock.elapsed() < 20000 && followed < 0) {
        QVariant now;
        if (committed < 0 && !scalar(server, stored, now) && now.toDouble() == Typed)
            committed = clock.elapsed();
        if (committed >= 0 && localValue(localA, sales).toDouble() == Typed)
            followed = clock.elapsed();
        QTest::qWait(10);
    }
    QVERIFY2(committed >= 0, "B's save did not reach the server");
    QVERIFY2(followed >= 0, "A's report did not follow B's save");
    qInfo("A's report followed B's save %lld ms after the commit was seen", qlonglong(followed - committed));
    QVERIFY2(followed - committed <= 2000,
             qPrintable(QStringLiteral("A followed only %1 ms after the commit").arg(followed - committed)));
    QTest::qWait(300); // the repaint
    const QImage after = display.grab(windowA, shot(QStringLiteral("a-after")));
    display.grab(QStringLiteral("root"), shot(QStringLiteral("both-after")));
    QVERIFY(reportArea(after) != reportArea(before));
    QVERIFY(a.running() && b.running());
    {
        const QString name = server.connectionName();
        server.close();
        server = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
}

QTEST_GUILESS_MAIN(tst_gui_two_instances)
#include "tst_gui_two_instances.moc"
