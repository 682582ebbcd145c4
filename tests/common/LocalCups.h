#pragma once
// A CUPS scheduler of a test's own, for tests of what the print system answers.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDevice>
#include <QHostAddress>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <cups/cups.h>

namespace testsupport {

// A CUPS scheduler of the test's own, reached through a socket in its folder
// only (and, with `tcp` set before it starts, on a loopback port as well, as
// a print service over the network is: there a user is not known by the
// socket's peer and has to give a password where a policy wants one); the
// test sets up its queues with run() ("lpadmin", "cupsreject", ...).
class LocalCups {
 public:
  ~LocalCups() { Stop(); }
  // Empty when it runs, else why it cannot.
  QString Start() {
    const QString cupsd = QStandardPaths::findExecutable(QStringLiteral("cupsd"), {"/usr/sbin", "/sbin", "/usr/bin"});
    if (cupsd.isEmpty()) return QStringLiteral("no CUPS scheduler (cupsd) installed");
    if (!dir_.isValid()) return QStringLiteral("no temporary folder");
    const QString d = dir_.path();
    QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                 QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                 QFileDevice::ExeOther);
    for (const char* sub : {"spool", "cache", "state", "tmp", "log", "ppd"}) QDir(d).mkpath(QString::fromLatin1(sub));
    socket = d + QStringLiteral("/cups.sock");
    // Where it listens, and how many connections it takes.
    QString head = QStringLiteral("Listen %1\n").arg(socket);
    if (tcp) {
      // A port free a moment ago; the scheduler takes it at once.
      QTcpServer probe;
      if (!probe.listen(QHostAddress::LocalHost, 0)) return QStringLiteral("no free loopback port");
      port = probe.serverPort();
      probe.close();
      head += QStringLiteral("Listen 127.0.0.1:%1\n").arg(port);
    }
    if (maxClientsPerHost > 0) head += QStringLiteral("MaxClientsPerHost %1\n").arg(maxClientsPerHost);
    // At the debug level the log names each connection the scheduler takes
    // (Connections()), and it is kept whole.
    write(d + QStringLiteral("/cupsd.conf"),
          QStringLiteral("%1LogLevel debug\nMaxLogSize 0\nWebInterface No\nBrowsing No\nDefaultAuthType None\n"
                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
                         // A site's released printing: only its operator
                         // releases a held job, its owner may withdraw it.
                         "<Policy released>\n  <Limit Release-Job>\n    Require user rivezu-operator\n"
                         "    Order deny,allow\n  </Limit>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                         "</Policy>\n"
                         // The same, and the queue does not tell its owner
                         // a job's state.
                         "<Policy released-unseen>\n  <Limit Release-Job Get-Job-Attributes>\n"
                         "    Require user rivezu-operator\n    Order deny,allow\n  </Limit>\n"
                         "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n"
                         // A site that wants the user's password to release
                         // a job and to tell its state.
                         "<Policy password-unseen>\n  <Limit Release-Job Get-Job-Attributes>\n    AuthType Basic\n"
                         "    Require valid-user\n    Order deny,allow\n  </Limit>\n  <Limit All>\n"
                         "    Order deny,allow\n  </Limit>\n</Policy>\n"
                         // A site that wants the user's password to release
                         // a job, and one that wants it to withdraw one too.
                         "<Policy password>\n  <Limit Release-Job>\n    AuthType Basic\n    Require valid-user\n"
                         "    Order deny,allow\n  </Limit>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                         "</Policy>\n"
                         "<Policy password-everywhere>\n  <Limit Release-Job Cancel-Job>\n    AuthType Basic\n"
                         "    Require valid-user\n    Order deny,allow\n  </Limit>\n  <Limit All>\n"
                         "    Order deny,allow\n  </Limit>\n</Policy>\n"
                         // One that wants it to take a job at all.
                         "<Policy password-create>\n  <Limit Create-Job Print-Job>\n    AuthType Basic\n"
                         "    Require valid-user\n    Order deny,allow\n  </Limit>\n  <Limit All>\n"
                         "    Order deny,allow\n  </Limit>\n</Policy>\n"
                         // One that wants it for every request.
                         "<Policy password-all>\n  <Limit All>\n    AuthType Basic\n    Require valid-user\n"
                         "    Order deny,allow\n  </Limit>\n</Policy>\n"
                         // The policy a distribution ships as
                         // "authenticated" (its default authentication,
                         // AuthType Default there, is Basic): a job is
                         // taken from a known user, and only its owner
                         // hands it its document, releases and withdraws it.
                         "<Policy authenticated>\n"
                         "  <Limit Create-Job Print-Job Print-URI Validate-Job>\n    AuthType Basic\n"
                         "    Order deny,allow\n  </Limit>\n"
                         "  <Limit Send-Document Send-URI Hold-Job Release-Job Restart-Job Purge-Jobs "
                         "Set-Job-Attributes Create-Job-Subscription Renew-Subscription Cancel-Subscription "
                         "Get-Notifications Reprocess-Job Cancel-Current-Job Suspend-Current-Job Resume-Job "
                         "Cancel-My-Jobs Close-Job CUPS-Move-Job CUPS-Get-Document>\n    AuthType Basic\n"
                         "    Require user @OWNER @SYSTEM\n    Order deny,allow\n  </Limit>\n"
                         "  <Limit Cancel-Job CUPS-Authenticate-Job>\n    AuthType Basic\n"
                         "    Require user @OWNER @SYSTEM\n    Order deny,allow\n  </Limit>\n"
                         "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
              .arg(head));
    write(d + QStringLiteral("/cups-files.conf"),
          QStringLiteral("ServerRoot %1\nRequestRoot %1/spool\nCacheDir %1/cache\nStateDir %1/state\n"
                         "TempDir %1/tmp\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                         "PageLog %1/log/page_log\nPrintcap %1/printcap\n")
              .arg(d));
    process_.setProcessChannelMode(QProcess::MergedChannels);
    process_.start(cupsd, {QStringLiteral("-f"), QStringLiteral("-c"), d + QStringLiteral("/cupsd.conf"),
                           QStringLiteral("-s"), d + QStringLiteral("/cups-files.conf")});
    if (!process_.waitForStarted(10000)) return QStringLiteral("cupsd did not start");
    QElapsedTimer t;
    t.start();
    // lpstat ends well also when it finds no scheduler; its words tell.
    while (!run(QStringLiteral("lpstat"), {QStringLiteral("-r")}) ||
           !output.contains(QStringLiteral("scheduler is running"))) {
      if (process_.state() != QProcess::Running || t.elapsed() > 20000)
        return QStringLiteral("cupsd did not come up: ") + QString::fromLocal8Bit(process_.readAll()) + log();
      QThread::msleep(50);
    }
    return {};
  }
  // Sets up a queue that refuses jobs ("refusing") and a stopped one that
  // keeps what it takes and prints nothing anywhere ("holding"), and points
  // this process and Qt's printing at this scheduler only. Empty when that
  // worked, else what went wrong.
  QString SetUpQueues() {
    for (const char* queue : {"refusing", "holding"})
      if (!run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), QString::fromLatin1(queue), QStringLiteral("-E"),
                                           QStringLiteral("-v"), QStringLiteral("file:///dev/null"),
                                           QStringLiteral("-m"), QStringLiteral("raw")}))
        return output + log();
    if (!run(QStringLiteral("cupsreject"), {QStringLiteral("refusing")})) return output;
    if (!run(QStringLiteral("cupsdisable"), {QStringLiteral("holding")})) return output;
    previous_ = qgetenv("CUPS_SERVER");
    hadPrevious_ = qEnvironmentVariableIsSet("CUPS_SERVER");
    qputenv("CUPS_SERVER", socket.toLocal8Bit());
    cupsSetServer(socket.toLocal8Bit().constData());
    switched_ = true;
    return {};
  }
  // The titles of the jobs the scheduler holds for a queue.
  static QStringList JobsOn(const char* queue) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue, 0, CUPS_WHICHJOBS_ALL);
    QStringList titles;
    for (int i = 0; i < n; ++i) titles << QString::fromUtf8(jobs[i].title);
    cupsFreeJobs(n, jobs);
    return titles;
  }
  // Points this process back at the print system it had before (for a test,
  // the missing one the test run names); stops the scheduler.
  void Stop() {
    if (switched_) {
      if (hadPrevious_)
        qputenv("CUPS_SERVER", previous_);
      else
        qunsetenv("CUPS_SERVER");
      cupsSetServer(nullptr);
      switched_ = false;
    }
    if (process_.state() == QProcess::NotRunning) return;
    process_.terminate();
    if (!process_.waitForFinished(20000)) {
      process_.kill();
      process_.waitForFinished(5000);
    }
  }
  // The scheduler's process, for a test that stops it (SIGSTOP) to see a
  // print service that does not answer.
  qint64 Pid() const { return process_.processId(); }
  // Runs a CUPS command against this scheduler; true when it succeeded.
  bool run(const QString& program, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CUPS_SERVER"), socket);
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(20000)) {
      p.kill();
      p.waitForFinished(5000);
      return false;
    }
    output = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  }
  // The end of the scheduler's log, what it tells above the debug level.
  QString log() const {
    QString told;
    for (const QString& line : errorLog().split(QLatin1Char('\n')))
      if (!line.startsWith(QStringLiteral("D "))) told += line + QLatin1Char('\n');
    return told.right(2000);
  }
  // The connections the scheduler has taken so far, as its log names them.
  int Connections() const { return int(errorLog().count(QStringLiteral("] Accepted from "))); }

  // The requests to release or withdraw a job that the scheduler's access
  // log names, answered or refused (over the socket, the library asks once
  // without the user's name, then with it).
  int JobActions() const {
    const QString log = AccessLog();
    return int(log.count(QStringLiteral(" Release-Job ")) + log.count(QStringLiteral(" Cancel-Job ")));
  }
  QString AccessLog() const {
    QFile f(dir_.path() + QStringLiteral("/log/access_log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
  }

  // Where this process reaches the scheduler over loopback TCP (with `tcp`).
  QByteArray TcpServer() const { return "127.0.0.1:" + QByteArray::number(port); }
  // Points this process at the scheduler: over loopback TCP, or its socket.
  void UseTcp(bool over) const {
    const QByteArray server = over ? TcpServer() : socket.toLocal8Bit();
    qputenv("CUPS_SERVER", server);
    cupsSetServer(server.constData());
  }

  bool tcp = false;
  // With a number set before it starts, the scheduler takes no more
  // connections than that from one host at a time.
  int maxClientsPerHost = 0;
  quint16 port = 0;
  QString socket;
  QString output;

 private:
  QString errorLog() const {
    QFile f(dir_.path() + QStringLiteral("/log/error_log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
  }
  static void write(const QString& path, const QString& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.toLocal8Bit());
  }
  QTemporaryDir dir_;
  QProcess process_;
  bool switched_ = false;
  QByteArray previous_;
  bool hadPrevious_ = false;
};

}  // namespace testsupport
