// DownloadPage against real servers on 127.0.0.1: every outcome of the
// failure table, the two requests it sends, addresses, TLS and file errors.
#include "internet/checkconnection.h"
#include "internet/tlstrust.h"
#include "kontrola/downloadpage.h"
#include "platform/fileerror.h"
#include "support/httptestserver.h"
#include "support/rawhttpserver.h"
#include "support/seams.h"
#include "support/testdata.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

using Response = HttpTestServer::Response;

namespace {

struct Outcome
{
    bool result = false;
    qint32 status = -99;
    qint32 size = -99;
    QString message;
};

Outcome download(const QString& address, const QString& file)
{
    Outcome o;
    o.result = DownloadPage(address, file, o.status, o.size, o.message);
    return o;
}

// Restores the system's trust store when a test is done trusting our own.
class TrustedCaFile
{
public:
    explicit TrustedCaFile(const QString& path) : m_previous(TlsTrust::setCaFileForTests(path)) {}
    ~TrustedCaFile() { TlsTrust::setCaFileForTests(m_previous); }

private:
    QString m_previous;
};

QByteArray page(int bytes)
{
    QByteArray body = "<html><body>\r\n";
    for (int line = 0; body.size() < bytes; ++line)
        body += "<p>Wiersz " + QByteArray::number(line) + " strony gminy</p>\r\n";
    body.truncate(bytes);
    return body;
}

const QString kCertificate = testdata::fixture(QStringLiteral("tls-localhost.crt"));
const QString kKey = testdata::fixture(QStringLiteral("tls-localhost.key"));

} // namespace

class TestDownloadPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("no_proxy", "127.0.0.1,localhost");
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.isListening());
        m_online.emplace(true);
    }
    void init()
    {
        m_server.clearRoutes();
        m_server.clearRequests();
        m_file = m_dir.filePath(QStringLiteral("plik_%1.tmp").arg(++m_fileNumber));
    }

    void outcomes_data();
    void outcomes();
    void refusedPageLeavesNoFile();
    void blankAddressAsksNothing_data();
    void blankAddressAsksNothing();
    void offlineSendsNoRequest();
    void oneRequestPerPage();
    void addressForms_data();
    void addressForms();
    void connectionRefused();
    void redirectionChain();
    void redirectionToMissingPage();
    void existingFileIsTruncated();
    void largePageArrivesWhole();
    void smallBodyStaysInMemory_data();
    void smallBodyStaysInMemory();
    void fileErrors_data();
    void fileErrors();
    void untrustedCertificateIsRefused();
    void trustedCertificateDownloads();
    void redirectionsBetweenHttpAndHttps();
    void workersDownloadSideBySide();
    void plantedLinkIsNotFollowed();
    void otherNameOfAFileIsNotWritten();
    void bodyCutShort_data();
    void bodyCutShort();
    void announcedPageTooLarge();
    void hugeAnnouncedLengthIsRefusedAtOnce_data();
    void hugeAnnouncedLengthIsRefusedAtOnce();
    void endlessBodyIsStopped();
    void refusedAnswerStopsAfterItsHeaders();
    void answerDetails_data();
    void answerDetails();
    void ownUserAgent();
    void cancelledBeforeTheRequest();
    void cancelledMidBody();
    void politenessHost_data();
    void politenessHost();

private:
    HttpTestServer m_server;
    QTemporaryDir m_dir;
    QString m_file;
    int m_fileNumber = 0;
    std::optional<ConnectionOverride> m_online;
};

void TestDownloadPage::outcomes_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<qint32>("status");
    QTest::addColumn<QString>("message");
    QTest::addColumn<qint32>("size");     // -2: the size of the body written
    QTest::addColumn<QByteArray>("file"); // what the file must hold when downloaded

    const QByteArray body = "<html><body>Ogłoszenie z dnia 15 marca 2026 r.</body></html>\r\n";
    const qint32 bodySize = static_cast<qint32>(body.size());

    QTest::newRow("200 with charset") << Response::html(body, "text/html; charset=iso-8859-2") << 2
                                      << "text/html; charset=iso-8859-2" << bodySize << body;
    QTest::newRow("401 with an HTML page") << Response::statusPage(401, "Unauthorized", body) << 2 << "text/html"
                                           << bodySize << body;
    Response http10 = Response::html(body, "text/html");
    http10.statusLine = "HTTP/1.0 200 OK";
    QTest::newRow("answered as HTTP/1.0") << http10 << 2 << "text/html" << bodySize << body;
    QTest::newRow("404") << Response::statusPage(404, "Not Found", body) << 0 << "Błędna strona: Not Found" << -1
                         << QByteArray();
    QTest::newRow("500") << Response::statusPage(500, "Oops", body) << 0 << "Błędna strona: Internal Server Error"
                         << -1 << QByteArray();
    QTest::newRow("unlisted 999") << Response::statusPage(999, "Whatever", body) << 0
                                  << "Błędna strona: Unknown error" << -1 << QByteArray();
    QTest::newRow("206 is no page") << Response::statusPage(206, "Partial Content", body) << 0
                                    << "Błędna strona: Partial Content" << -1 << QByteArray();

    Response noType;
    noType.body = body;
    noType.withHeader("Content-Length", QByteArray::number(body.size()));
    QTest::newRow("no content type") << noType << 0 << "Nie można rozpoznać strony" << -1 << QByteArray();
    QTest::newRow("xhtml") << Response::html(body, "application/xhtml+xml") << 0 << "Nie można przeanalizować strony"
                           << -1 << QByteArray();
    QTest::newRow("capital TEXT/HTML") << Response::html(body, "TEXT/HTML") << 0
                                       << "Nie można przeanalizować strony" << -1 << QByteArray();
    QTest::newRow("empty content type") << Response::html(body, "") << 0 << "Nie można przeanalizować strony" << -1
                                        << QByteArray();
    QTest::newRow("text/html inside a longer type") << Response::html(body, "application/text/html+x") << 2
                                                    << "application/text/html+x" << bodySize << body;

    Response noLength;
    noLength.body = body;
    noLength.withHeader("Content-Type", "text/html");
    QTest::newRow("no content length: file size") << noLength << 2 << "text/html" << -2 << body;

    Response wordLength = noLength;
    wordLength.withHeader("Content-Length", "many");
    QTest::newRow("non-numeric content length: file size") << wordLength << 2 << "text/html" << -2 << body;

    Response negativeLength = noLength;
    negativeLength.withHeader("Content-Length", "-5");
    QTest::newRow("negative content length: file size") << negativeLength << 2 << "text/html" << -2 << body;

    QTest::newRow("empty body, length 0") << Response::html(QByteArray(), "text/html") << 2 << "text/html" << 0
                                          << QByteArray();
    Response emptyNoLength;
    emptyNoLength.withHeader("Content-Type", "text/html");
    QTest::newRow("empty body, no length") << emptyNoLength << 2 << "text/html" << 0 << QByteArray();

    Response zeroLengthWithBody = noLength;
    zeroLengthWithBody.withHeader("Content-Length", "0");
    QTest::newRow("length 0 is kept though bytes came") << zeroLengthWithBody << 2 << "text/html" << 0 << body;

    // Fewer bytes than announced: a page cut short is no page to measure.
    Response cut = Response::html(page(3000), "text/html");
    cut.closeAfterBodyBytes = 1100;
    QTest::newRow("server hangs up mid-body") << cut << 0 << "Niepełna strona: przerwane pobieranie" << -1
                                              << QByteArray();

    Response slow = Response::html(body, "text/html");
    slow.delayMs = 300;
    QTest::newRow("slow answer") << slow << 2 << "text/html" << bodySize << body;

    Response garbage;
    garbage.statusLine = "THIS IS NOT HTTP";
    QTest::newRow("not an HTTP answer") << garbage << 0 << "Host \"%1\" nie odpowiada" << -1 << QByteArray();
}

void TestDownloadPage::outcomes()
{
    QFETCH(Response, response);
    QFETCH(qint32, status);
    QFETCH(QString, message);
    QFETCH(qint32, size);
    QFETCH(QByteArray, file);

    m_server.route("/strona.html", response);
    const Outcome o = download(m_server.url(QStringLiteral("/strona.html")), m_file);

    QCOMPARE(o.status, status);
    QCOMPARE(o.result, status == DownloadStatus::Downloaded);
    QCOMPARE(o.message, message.contains(QLatin1String("%1")) ? message.arg(m_server.hostAndPort()) : message);
    if (status == DownloadStatus::Downloaded) {
        QVERIFY(QFile::exists(m_file));
        QCOMPARE(testdata::readAll(m_file), file);
        QCOMPARE(o.size, size == -2 ? static_cast<qint32>(file.size()) : size);
    } else {
        QCOMPARE(o.size, -1);
    }
}

void TestDownloadPage::refusedPageLeavesNoFile()
{
    m_server.route("/a", Response::statusPage(404, "Not Found", "<html>gone</html>"));
    const Outcome o = download(m_server.url(QStringLiteral("/a")), m_file);
    QCOMPARE(o.status, DownloadStatus::Failed);
    QVERIFY(!QFile::exists(m_file));
    QCOMPARE(m_server.requestCount(), 1); // one request, and nothing stored from it
}

void TestDownloadPage::blankAddressAsksNothing_data()
{
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << QString();
    QTest::newRow("blanks") << QStringLiteral("   ");
    QTest::newRow("controls") << QStringLiteral("\t\r\n \x01");
}

void TestDownloadPage::blankAddressAsksNothing()
{
    QFETCH(QString, address);
    int asked = 0;
    const ConnectionProbe previous = SetConnectionProbe([&asked] {
        ++asked;
        return true;
    });
    const Outcome o = download(address, m_file);
    SetConnectionProbe(previous);

    QCOMPARE(o.result, false);
    QCOMPARE(o.status, DownloadStatus::Failed);
    QCOMPARE(o.size, -1);
    QCOMPARE(o.message, QStringLiteral("Brak adresu strony internetowej"));
    QCOMPARE(asked, 0);
    QVERIFY(!QFile::exists(m_file));
}

void TestDownloadPage::offlineSendsNoRequest()
{
    m_server.route("/a", Response::html("<html></html>"));
    ConnectionOverride offline(false);
    const Outcome o = download(m_server.url(QStringLiteral("/a")), m_file);
    QCOMPARE(o.result, false);
    QCOMPARE(o.status, DownloadStatus::Offline);
    QCOMPARE(o.size, -1);
    QCOMPARE(o.message, QStringLiteral("Brak połącznia z Internetem"));
    QCOMPARE(m_server.requestCount(), 0);
    QVERIFY(!QFile::exists(m_file));
}

// The decision and the bytes come from one answer: each server is asked once.
void TestDownloadPage::oneRequestPerPage()
{
    m_server.route("/natura/index.html?gmina=1", Response::html("<html>x</html>"));
    const Outcome o = download(m_server.url(QStringLiteral("/natura/index.html?gmina=1")), m_file);
    QCOMPARE(o.status, DownloadStatus::Downloaded);
    QCOMPARE(testdata::readAll(m_file), QByteArray("<html>x</html>"));

    const QList<HttpTestServer::Request> requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    const HttpTestServer::Request& request = requests[0];
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.version, QByteArray("HTTP/1.0"));
    QCOMPARE(request.target, QByteArray("/natura/index.html?gmina=1"));
    // The program and its version, as the build names them.
    QCOMPARE(request.header("User-Agent"), DefaultUserAgent());
    QVERIFY2(QRegularExpression(QStringLiteral("^Ekowarta/\\d+\\.\\d+"))
                 .match(QString::fromLatin1(DefaultUserAgent()))
                 .hasMatch(),
             DefaultUserAgent().constData());
    QCOMPARE(request.header("Cache-Control"), QByteArray("no-cache"));
    QCOMPARE(request.header("Pragma"), QByteArray("no-cache"));
    QCOMPARE(request.header("Host"), m_server.hostAndPort().toLatin1());
    QVERIFY(request.header("Accept-Encoding").isNull()); // the bytes on disk are the bytes sent
}

void TestDownloadPage::addressForms_data()
{
    QTest::addColumn<QString>("address"); // %1 = 127.0.0.1:port
    QTest::addColumn<QByteArray>("target");
    QTest::newRow("no scheme, port, blanks around") << QStringLiteral("  %1/natura/index.html \t")
                                                    << QByteArray("/natura/index.html");
    QTest::newRow("http") << QStringLiteral("http://%1/natura/index.html") << QByteArray("/natura/index.html");
    QTest::newRow("HTTP in capitals keeps its scheme") << QStringLiteral("HTTP://%1/natura/index.html")
                                                       << QByteArray("/natura/index.html");
    QTest::newRow("host only asks for /") << QStringLiteral("http://%1") << QByteArray("/");
    QTest::newRow("host only without scheme") << QStringLiteral("%1") << QByteArray("/");
    QTest::newRow("blank inside the path") << QStringLiteral("%1/ochrona srodowiska.html")
                                           << QByteArray("/ochrona%20srodowiska.html");
}

void TestDownloadPage::addressForms()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, target);
    m_server.route(target, Response::html("<html>ok</html>"));
    const Outcome o = download(address.arg(m_server.hostAndPort()), m_file);
    QCOMPARE(o.message, QStringLiteral("text/html; charset=utf-8"));
    QCOMPARE(o.status, DownloadStatus::Downloaded);
    const QList<HttpTestServer::Request> requests = m_server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0].target, target);
}

void TestDownloadPage::connectionRefused()
{
    const QString host = QStringLiteral("127.0.0.1:%1").arg(HttpTestServer::closedPort());
    const Outcome o = download(host + QStringLiteral("/natura/index.html"), m_file);
    QCOMPARE(o.result, false);
    QCOMPARE(o.status, DownloadStatus::Failed);
    QCOMPARE(o.size, -1);
    QCOMPARE(o.message, QStringLiteral("Host \"%1\" jest niedostępny").arg(host));
    QVERIFY(!QFile::exists(m_file));
}

void TestDownloadPage::redirectionChain()
{
    m_server.route("/start", Response::redirect("/middle", 302));
    m_server.route("/middle", Response::redirect(m_server.url(QStringLiteral("/end")).toLatin1(), 301));
    Response end = Response::html("<html>koniec</html>", "text/html; charset=windows-1250");
    m_server.route("/end", end);
    const Outcome o = download(m_server.url(QStringLiteral("/start")), m_file);

    QCOMPARE(o.status, DownloadStatus::Downloaded);
    QCOMPARE(o.message, QStringLiteral("text/html; charset=windows-1250")); // of the final answer
    QCOMPARE(o.size, 19);
    QCOMPARE(testdata::readAll(m_file), QByteArray("<html>koniec</html>"));
    QList<QByteArray> targets;
    for (const auto& r : m_server.requests())
        targets << r.target;
    QCOMPARE(targets, (QList<QByteArray>{"/start", "/middle", "/end"}));
}

void TestDownloadPage::redirectionToMissingPage()
{
    m_server.route("/old", Response::redirect("/gone", 302));
    const Outcome o = download(m_server.url(QStringLiteral("/old")), m_file);
    QCOMPARE(o.status, DownloadStatus::Failed);
    QCOMPARE(o.message, QStringLiteral("Błędna strona: Not Found"));
}

void TestDownloadPage::existingFileIsTruncated()
{
    QFile old(m_file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(5000, 'x'));
    old.close();
    m_server.route("/a", Response::html("<html>nowa</html>"));
    const Outcome o = download(m_server.url(QStringLiteral("/a")), m_file);
    QCOMPARE(o.status, DownloadStatus::Downloaded);
    QCOMPARE(testdata::readAll(m_file), QByteArray("<html>nowa</html>"));
}

void TestDownloadPage::smallBodyStaysInMemory_data()
{
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<bool>("announced");
    QTest::addColumn<bool>("inMemory");
    QTest::newRow("small, with its length") << qsizetype(7700) << true << true;
    QTest::newRow("small, read to the end") << qsizetype(7700) << false << true;
    QTest::newRow("empty") << qsizetype(0) << true << true;
    QTest::newRow("the largest kept") << qsizetype(kBodyInMemoryBytes) << false << true;
    QTest::newRow("announced larger: the file") << qsizetype(kBodyInMemoryBytes + 1) << true << false;
    QTest::newRow("larger than it looked: the file") << qsizetype(kBodyInMemoryBytes + 4097) << false << false;
}

// With the request's leave, a body that fits stays in memory and no file is
// made; a larger one goes to the file whole, also when it turns out larger
// only after the first part was kept.
void TestDownloadPage::smallBodyStaysInMemory()
{
    QFETCH(qsizetype, bytes);
    QFETCH(bool, announced);
    QFETCH(bool, inMemory);
    const QByteArray body = page(int(bytes));
    Response r = Response::html(body, "text/html");
    if (!announced) {
        r.headers.clear();
        r.withHeader("Content-Type", "text/html");
    }
    m_server.route("/a", r);
    PageRequest request;
    request.address = m_server.url(QStringLiteral("/a"));
    request.tempFileName = m_file;
    request.smallBodyInMemory = true;
    const PageResult result = DownloadPage(request);
    QCOMPARE(result.status, DownloadStatus::Downloaded);
    QCOMPARE(result.size, qint32(body.size()));
    QCOMPARE(result.inMemory, inMemory);
    QCOMPARE(QFile::exists(m_file), !inMemory);
    QVERIFY((inMemory ? result.body : testdata::readAll(m_file)) == body);
    if (!inMemory)
        QVERIFY(result.body.isEmpty());
}

void TestDownloadPage::largePageArrivesWhole()
{
    const QByteArray body = page(2 * 1024 * 1024 + 77);
    Response r;
    r.body = body;
    r.withHeader("Content-Type", "text/html"); // no length: read to the end
    m_server.route("/big", r);
    const Outcome o = download(m_server.url(QStringLiteral("/big")), m_file);
    QCOMPARE(o.status, DownloadStatus::Downloaded);
    QCOMPARE(o.size, static_cast<qint32>(body.size()));
    QVERIFY(testdata::readAll(m_file) == body);
}

void TestDownloadPage::fileErrors_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("cannot create") << QStringLiteral("/nonexistent-directory/plik_1.tmp");
    QTest::newRow("cannot write (disk full)") << QStringLiteral("/dev/full");
}

void TestDownloadPage::fileErrors()
{
    QFETCH(QString, file);
    if (file == QLatin1String("/dev/full") && !QFile::exists(file))
        QSKIP("no /dev/full here");
    m_server.route("/a", Response::html(page(5000)));
    qint32 status = -99;
    qint32 size = -99;
    QString message;
    try {
        DownloadPage(m_server.url(QStringLiteral("/a")), file, status, size, message);
        QFAIL("a file that cannot be written must throw");
    } catch (const FileError& e) {
        QVERIFY2(e.text().contains(file), qPrintable(e.text()));
    }
    // Everything was closed before the throw: the same server serves the next page.
    m_server.route("/b", Response::html("<html>b</html>"));
    QCOMPARE(download(m_server.url(QStringLiteral("/b")), m_file).status, DownloadStatus::Downloaded);
}

void TestDownloadPage::untrustedCertificateIsRefused()
{
    HttpTestServer tls(kCertificate, kKey);
    QVERIFY(tls.isListening());
    tls.route("/a", Response::html("<html>tajne</html>"));
    const Outcome o = download(tls.url(QStringLiteral("/a")), m_file);
    QCOMPARE(o.result, false);
    QCOMPARE(o.status, DownloadStatus::Failed);
    QCOMPARE(o.message, QStringLiteral("Błąd certyfikatu strony"));
    QCOMPARE(o.size, -1);
    QCOMPARE(tls.requestCount(), 0); // nothing was sent over the unverified connection
    QVERIFY(!QFile::exists(m_file));
}

void TestDownloadPage::trustedCertificateDownloads()
{
    HttpTestServer tls(kCertificate, kKey);
    tls.route("/a", Response::html("<html>jawne</html>"));
    TrustedCaFile trust(kCertificate);
    const Outcome o = download(tls.url(QStringLiteral("/a")), m_file);
    QCOMPARE(o.message, QStringLiteral("text/html; charset=utf-8"));
    QCOMPARE(o.status, DownloadStatus::Downloaded);
    QCOMPARE(testdata::readAll(m_file), QByteArray("<html>jawne</html>"));
    QCOMPARE(tls.requestCount(), 1);
}

void TestDownloadPage::redirectionsBetweenHttpAndHttps()
{
    HttpTestServer tls(kCertificate, kKey);
    TrustedCaFile trust(kCertificate);
    m_server.route("/to-tls", Response::redirect(tls.url(QStringLiteral("/secure")).toLatin1(), 301));
    tls.route("/secure", Response::html("<html>secure</html>"));
    tls.route("/to-plain", Response::redirect(m_server.url(QStringLiteral("/plain")).toLatin1(), 302));
    m_server.route("/plain", Response::html("<html>plain</html>"));

    Outcome o = download(m_server.url(QStringLiteral("/to-tls")), m_file);
    QCOMPARE(o.status, DownloadStatus::Downloaded);
    QCOMPARE(testdata::readAll(m_file), QByteArray("<html>secure</html>"));

    o = download(tls.url(QStringLiteral("/to-plain")), m_file);
    QCOMPARE(o.status, DownloadStatus::Downloaded);
    QCOMPARE(testdata::readAll(m_file), QByteArray("<html>plain</html>"));
}

// Page check workers may overlap (one past its time limit, the next one
// started): each call keeps to its own handles and file.
void TestDownloadPage::workersDownloadSideBySide()
{
    constexpr int kWorkers = 6;
    for (int i = 0; i < kWorkers; ++i) {
        Response r = Response::html(page(20000 + i * 1000));
        r.delayMs = 100; // all in flight at once
        m_server.route("/w" + QByteArray::number(i), r);
    }
    std::vector<Outcome> outcomes(kWorkers);
    std::vector<std::thread> workers;
    for (int i = 0; i < kWorkers; ++i)
        workers.emplace_back([&, i] {
            outcomes[i] = download(m_server.url(QStringLiteral("/w%1").arg(i)),
                                   m_dir.filePath(QStringLiteral("plik_w%1.tmp").arg(i)));
        });
    for (std::thread& t : workers)
        t.join();
    for (int i = 0; i < kWorkers; ++i) {
        QCOMPARE(outcomes[i].status, DownloadStatus::Downloaded);
        QCOMPARE(outcomes[i].size, 20000 + i * 1000);
        QVERIFY(testdata::readAll(m_dir.filePath(QStringLiteral("plik_w%1.tmp").arg(i))) == page(20000 + i * 1000));
    }
    QCOMPARE(m_server.requestCount(), kWorkers);
}

// A link planted at the page file's name must not carry the page into the
// file it points to: the link is replaced by a file of our own.
void TestDownloadPage::plantedLinkIsNotFollowed()
{
    const QString victim = m_dir.filePath(QStringLiteral("ofiara.txt"));
    QVERIFY(testdata::writeAll(victim, "nie do ruszenia"));
    QVERIFY(QFile::link(victim, m_file));
    m_server.route("/a", Response::html("<html>strona</html>"));

    const Outcome o = download(m_server.url(QStringLiteral("/a")), m_file);

    QCOMPARE(o.status, DownloadStatus::Downloaded);
    QCOMPARE(testdata::readAll(victim), QByteArray("nie do ruszenia"));
    QVERIFY(!QFileInfo(m_file).isSymLink());
    QCOMPARE(testdata::readAll(m_file), QByteArray("<html>strona</html>"));
}

// A hard link left at the name is another name of someone else's file:
// writing through it would change that file.
void TestDownloadPage::otherNameOfAFileIsNotWritten()
{
    const QString victim = m_dir.filePath(QStringLiteral("ofiara2.txt"));
    QVERIFY(testdata::writeAll(victim, "nie do ruszenia"));
    QCOMPARE(::link(QFile::encodeName(victim).constData(), QFile::encodeName(m_file).constData()), 0);
    m_server.route("/a", Response::html("<html>strona</html>"));

    QCOMPARE(download(m_server.url(QStringLiteral("/a")), m_file).status, DownloadStatus::Downloaded);
    QCOMPARE(testdata::readAll(victim), QByteArray("nie do ruszenia"));
    QCOMPARE(testdata::readAll(m_file), QByteArray("<html>strona</html>"));
}

void TestDownloadPage::bodyCutShort_data()
{
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<qsizetype>("bodyBytes");
    QTest::addColumn<bool>("reset");
    const QByteArray withLength = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 10000\r\n\r\n";
    const QByteArray withoutLength = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n";
    QTest::newRow("closed after 3000 of 10000 bytes") << withLength << qsizetype(3000) << false;
    QTest::newRow("reset after 3000 of 10000 bytes") << withLength << qsizetype(3000) << true;
    QTest::newRow("reset right after the headers") << withLength << qsizetype(0) << true;
    QTest::newRow("reset mid-body, no length announced") << withoutLength << qsizetype(3000) << true;
}

void TestDownloadPage::bodyCutShort()
{
    QFETCH(QByteArray, head);
    QFETCH(qsizetype, bodyBytes);
    QFETCH(bool, reset);
    RawHttpServer server([&](RawHttpServer& s, int socket) {
        s.send(socket, head) && s.send(socket, page(int(bodyBytes)));
        if (reset)
            QThread::msleep(50); // let the bytes leave before the reset
        return reset;
    });
    QVERIFY(server.isListening());

    const Outcome o = download(server.url(QStringLiteral("/a")), m_file);

    QCOMPARE(o.result, false);
    QCOMPARE(o.status, DownloadStatus::Failed);
    QCOMPARE(o.message, QStringLiteral("Niepełna strona: przerwane pobieranie"));
    QVERIFY(o.message.size() <= 50); // it goes into uwagi
    QCOMPARE(o.size, -1);
    QVERIFY(!QFile::exists(m_file));
}

void TestDownloadPage::announcedPageTooLarge()
{
    Response r;
    r.withHeader("Content-Type", "text/html");
    r.withHeader("Content-Length", QByteArray::number(kMaxPageBytes + 1));
    r.body = "<html>"; // the server would send more; nobody must ask for it
    m_server.route("/a", r);
    const Outcome o = download(m_server.url(QStringLiteral("/a")), m_file);
    QCOMPARE(o.status, DownloadStatus::Failed);
    QCOMPARE(o.message, QStringLiteral("Strona za duża (ponad 32 MB)"));
    QVERIFY(o.message.size() <= 50);
    QCOMPARE(o.size, -1);
    QVERIFY(!QFile::exists(m_file));
}

// A length of 2 GB and more is a length too, read whole: a cut body behind
// it is neither taken for the page (as when the low 32 bits were kept or
// the number was taken for "unknown") nor read at all.
void TestDownloadPage::hugeAnnouncedLengthIsRefusedAtOnce_data()
{
    QTest::addColumn<QByteArray>("length");
    QTest::addColumn<bool>("keptConnection");
    for (const bool kept : {false, true}) {
        const char* how = kept ? " (kept connection)" : "";
        QTest::addRow("2^31%s", how) << QByteArray("2147483648") << kept;
        QTest::addRow("2^32 + 96%s", how) << QByteArray("4294967392") << kept;
        QTest::addRow("2^63 - 1%s", how) << QByteArray("9223372036854775807") << kept;
        QTest::addRow("beyond 64 bits%s", how) << QByteArray("18446744073709551712") << kept;
    }
}

void TestDownloadPage::hugeAnnouncedLengthIsRefusedAtOnce()
{
    QFETCH(QByteArray, length);
    QFETCH(bool, keptConnection);
    RawHttpServer server([&](RawHttpServer& s, int socket) {
        s.send(socket, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + length + "\r\n\r\n") &&
            s.send(socket, page(96));
        return false;
    });
    QVERIFY(server.isListening());

    PageRequest request;
    request.address = server.url(QStringLiteral("/a"));
    request.tempFileName = m_file;
    if (keptConnection)
        request.connections = std::make_shared<HostConnections>();
    const PageResult r = DownloadPage(request);

    QCOMPARE(r.status, DownloadStatus::Failed);
    QCOMPARE(r.message, QStringLiteral("Strona za duża (ponad 32 MB)"));
    QCOMPARE(r.size, -1);
    QVERIFY(!QFile::exists(m_file));
}

// A body without end is stopped at the cap, not when the time limit or the
// disk runs out: nothing of it stays on disk.
void TestDownloadPage::endlessBodyIsStopped()
{
    RawHttpServer server([](RawHttpServer& s, int socket) {
        if (!s.send(socket, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n"))
            return false;
        const QByteArray chunk = page(64 * 1024);
        while (s.send(socket, chunk) && s.bytesSent() < 4 * kMaxPageBytes) {
        }
        return false;
    });
    QVERIFY(server.isListening());

    const Outcome o = download(server.url(QStringLiteral("/bez-konca")), m_file);

    QCOMPARE(o.status, DownloadStatus::Failed);
    QCOMPARE(o.message, QStringLiteral("Strona za duża (ponad 32 MB)"));
    QCOMPARE(o.size, -1);
    QVERIFY(!QFile::exists(m_file));
    // Stopped at the cap: what the server got rid of is the cap and what the
    // socket buffers took in, far from the four caps it would have sent.
    QVERIFY2(server.bytesSent() < kMaxPageBytes + 16 * 1024 * 1024, qPrintable(QString::number(server.bytesSent())));
}

// A 404 with a body without end: the headers refuse it, nothing more is read.
void TestDownloadPage::refusedAnswerStopsAfterItsHeaders()
{
    RawHttpServer server([](RawHttpServer& s, int socket) {
        if (!s.send(socket, "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n\r\n"))
            return false;
        const QByteArray chunk = page(64 * 1024);
        while (s.send(socket, chunk) && s.bytesSent() < kMaxPageBytes) {
        }
        return false;
    });
    const Outcome o = download(server.url(QStringLiteral("/brak")), m_file);
    QCOMPARE(o.status, DownloadStatus::Failed);
    QCOMPARE(o.message, QStringLiteral("Błędna strona: Not Found"));
    QVERIFY(!QFile::exists(m_file));
    QCOMPARE(server.connections(), 1);
    // Only what the socket buffers took before the client hung up.
    QVERIFY2(server.bytesSent() < 8 * 1024 * 1024, qPrintable(QString::number(server.bytesSent())));
}

void TestDownloadPage::answerDetails_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<int>("httpCode");
    QTest::addColumn<int>("retryAfterLow");
    QTest::addColumn<int>("retryAfterHigh");

    QTest::newRow("200") << Response::html("<html></html>") << 200 << -1 << -1;
    QTest::newRow("404") << Response::statusPage(404, "Not Found") << 404 << -1 << -1;
    QTest::newRow("429 with seconds")
        << Response::statusPage(429, "Too Many Requests").withHeader("Retry-After", "120") << 429 << 120 << 120;
    const QByteArray inAMinute =
        QDateTime::currentDateTimeUtc().addSecs(60).toString(Qt::RFC2822Date).toLatin1();
    QTest::newRow("503 with a date") << Response::statusPage(503, "Service Unavailable")
                                            .withHeader("Retry-After", inAMinute)
                                     << 503 << 50 << 61;
    QTest::newRow("503 without Retry-After") << Response::statusPage(503, "Service Unavailable") << 503 << -1 << -1;
    QTest::newRow("503 with nonsense") << Response::statusPage(503, "Service Unavailable")
                                              .withHeader("Retry-After", "kiedyś")
                                       << 503 << -1 << -1;
    QTest::newRow("Retry-After of a 200 means nothing")
        << Response::html("<html></html>").withHeader("Retry-After", "30") << 200 << -1 << -1;
}

void TestDownloadPage::answerDetails()
{
    QFETCH(Response, response);
    QFETCH(int, httpCode);
    QFETCH(int, retryAfterLow);
    QFETCH(int, retryAfterHigh);
    m_server.route("/a", response);
    PageRequest request;
    request.address = m_server.url(QStringLiteral("/a"));
    request.tempFileName = m_file;
    const PageResult r = DownloadPage(request);
    QCOMPARE(r.httpCode, httpCode);
    QVERIFY2(r.retryAfterSeconds >= retryAfterLow && r.retryAfterSeconds <= retryAfterHigh,
             qPrintable(QString::number(r.retryAfterSeconds)));
    QCOMPARE(r.host, QStringLiteral("127.0.0.1"));
    QCOMPARE(r.downloaded(), httpCode == 200);
    QCOMPARE(m_server.requestCount(), 1);
}

void TestDownloadPage::ownUserAgent()
{
    m_server.route("/a", Response::html("<html></html>"));
    PageRequest request;
    request.address = m_server.url(QStringLiteral("/a"));
    request.tempFileName = m_file;
    request.userAgent = "Mozilla/5.0 (Ekowarta)";
    QVERIFY(DownloadPage(request).downloaded());
    QCOMPARE(m_server.requests().value(0).header("User-Agent"), QByteArray("Mozilla/5.0 (Ekowarta)"));
}

void TestDownloadPage::cancelledBeforeTheRequest()
{
    m_server.route("/a", Response::html("<html></html>"));
    PageRequest request;
    request.address = m_server.url(QStringLiteral("/a"));
    request.tempFileName = m_file;
    request.cancelled = [] { return true; };
    const PageResult r = DownloadPage(request);
    QVERIFY(r.cancelled);
    QCOMPARE(r.status, DownloadStatus::Failed);
    QCOMPARE(r.message, QStringLiteral("Pobieranie przerwane"));
    QCOMPARE(m_server.requestCount(), 0);
    QVERIFY(!QFile::exists(m_file));
}

// A stop request in the middle of a long body ends the transfer there.
void TestDownloadPage::cancelledMidBody()
{
    std::atomic<bool> stop{false};
    RawHttpServer server([&stop](RawHttpServer& s, int socket) {
        if (!s.send(socket, "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n"))
            return false;
        const QByteArray chunk = page(64 * 1024);
        while (s.send(socket, chunk) && s.bytesSent() < kMaxPageBytes) {
            if (s.bytesSent() > 1024 * 1024)
                stop = true; // the page is half way: the user stops the run
        }
        return false;
    });
    PageRequest request;
    request.address = server.url(QStringLiteral("/dluga"));
    request.tempFileName = m_file;
    request.cancelled = [&stop] { return stop.load(); };
    const PageResult r = DownloadPage(request);
    QVERIFY(r.cancelled);
    QCOMPARE(r.message, QStringLiteral("Pobieranie przerwane"));
    QCOMPARE(r.size, -1);
    QVERIFY(!QFile::exists(m_file));
    QVERIFY2(server.bytesSent() < kMaxPageBytes / 2, qPrintable(QString::number(server.bytesSent())));
}

void TestDownloadPage::politenessHost_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("host");
    QTest::newRow("scheme, port, capitals") << "http://BIP.Gmina.pl:8080/a" << "bip.gmina.pl";
    QTest::newRow("no scheme, blanks") << "  www.gmina.pl/natura " << "www.gmina.pl";
    QTest::newRow("https") << "https://ug.example.pl/x?y=1" << "ug.example.pl";
    QTest::newRow("user name") << "http://jan:haslo@gmina.pl/" << "gmina.pl";
    QTest::newRow("loopback hosts differ") << "127.0.0.3:4000/x" << "127.0.0.3";
    QTest::newRow("IPv6") << "http://[::1]:8080/a" << "[::1]";
}

void TestDownloadPage::politenessHost()
{
    QFETCH(QString, address);
    QFETCH(QString, host);
    QCOMPARE(PolitenessHost(address), host);
}

QTEST_GUILESS_MAIN(TestDownloadPage)
#include "tst_downloadpage.moc"
