/*
 * Checks the application manifest embedded in the client executable by reading it out of the built
 * file, without running the client. The executable is mapped as data once, and the manifest's XML
 * becomes a flat table from element or attribute path to value. The rows of declares each look up
 * one path there. The module handle stays open for the whole run, because counting the manifests
 * needs it again.
 */
#include <QHash>
#include <QTest>
#include <QXmlStreamReader>
#include <windows.h>

using namespace Qt::StringLiterals;

namespace
{
// Every element of the manifest with its text, as "namespace|local name"
// paths from the root; attributes as "path@name".
QHash<QString, QString> readManifest(const QByteArray &xml, QString *error)
{
    QHash<QString, QString> values;
    QXmlStreamReader reader(xml);
    QStringList path;
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            // Namespace and local name make the key, so the prefixes used in the XML do not
            // matter, while an element in a wrong namespace is not found.
            path.append(reader.namespaceUri().toString() + u'|' + reader.name().toString());
            const QString here = path.join(u'/');
            for (const QXmlStreamAttribute &attribute : reader.attributes()) {
                // insert overwrites, so of siblings with the same path the table keeps the value
                // read last.
                values.insert(here + u'@' + attribute.name().toString(), attribute.value().toString());
            }
        } else if (token == QXmlStreamReader::Characters && !reader.isWhitespace()) {
            // Whitespace between elements is passed over, so an element gets an entry of its own
            // just for real text.
            values.insert(path.join(u'/'), reader.text().toString());
        } else if (token == QXmlStreamReader::EndElement) {
            path.removeLast();
        }
    }
    *error = reader.errorString();
    // A parse error ends the loop too, since atEnd is true after one. The table then holds what
    // was read up to it, and the caller has to look at error.
    return values;
}

BOOL CALLBACK countName(HMODULE, LPCWSTR, LPWSTR, LONG_PTR count)
{
    // The LONG_PTR is the caller's own value passed through, here the address of an int. Returning
    // TRUE goes on to the next name, so the count is complete.
    ++*reinterpret_cast<int *>(count);
    return TRUE;
}
}

// The manifest built into tovana.exe, read back as Windows reads it: the
// resource it takes at start, parsed, and accepted as an activation context.
class WindowsManifestTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void oneManifestAndWindowsTakesIt();
    void declares_data();
    void declares();

private:
    HMODULE m_client = nullptr;
    QHash<QString, QString> m_manifest;
};

void WindowsManifestTest::initTestCase()
{
    // Mapped as data and image resource: none of the client's code runs and its imports are not
    // loaded, yet its resources can be found through the handle.
    m_client = LoadLibraryExW(reinterpret_cast<const wchar_t *>(QStringLiteral(TOVANA_CLIENT_EXE).utf16()), nullptr,
                              LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    QVERIFY2(m_client, TOVANA_CLIENT_EXE);
    // Type 24 is RT_MANIFEST, and name 1 is where Windows looks for the manifest of a program it
    // starts.
    const HRSRC resource = FindResourceW(m_client, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    QVERIFY(resource);
    const auto *bytes = static_cast<const char *>(LockResource(LoadResource(m_client, resource)));
    QVERIFY(bytes);
    QString error;
    // The resource has no terminating zero, so its length comes from SizeofResource. Its memory
    // belongs to the module and is not freed here.
    m_manifest = readManifest(QByteArray(bytes, int(SizeofResource(m_client, resource))), &error);
    QCOMPARE(error, QString());
}

void WindowsManifestTest::cleanupTestCase()
{
    // Null when initTestCase could not load the file.
    if (m_client) {
        FreeLibrary(m_client);
    }
}

void WindowsManifestTest::oneManifestAndWindowsTakesIt()
{
    // MinGW links a default manifest of its own; two would leave Windows to pick one.
    int manifests = 0;
    EnumResourceNamesW(m_client, MAKEINTRESOURCEW(24), countName, reinterpret_cast<LONG_PTR>(&manifests));
    QCOMPARE(manifests, 1);

    // lpSource merely points at this text, so the string must live until CreateActCtxW has
    // returned.
    const std::wstring path = QStringLiteral(TOVANA_CLIENT_EXE).toStdWString();
    ACTCTXW context = {};
    context.cbSize = sizeof(context);
    context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    context.lpSource = path.c_str();
    context.lpResourceName = MAKEINTRESOURCEW(1);
    // Failure shows as INVALID_HANDLE_VALUE, not as null, with the reason in GetLastError.
    const HANDLE activation = CreateActCtxW(&context);
    QVERIFY2(activation != INVALID_HANDLE_VALUE, qPrintable(QString::number(GetLastError())));
    ReleaseActCtx(activation);
}

void WindowsManifestTest::declares_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("value");

    // Spelled as readManifest joins its keys: "namespace|name" steps with "/" between them, and
    // "@name" for an attribute.
    const QString root = u"urn:schemas-microsoft-com:asm.v1|assembly/"_s;
    const QString settings = root + u"urn:schemas-microsoft-com:asm.v3|application/urn:schemas-microsoft-com:asm.v3|windowsSettings/"_s;
    QTest::addRow("Windows 10 and 11") << root
            + u"urn:schemas-microsoft-com:compatibility.v1|compatibility/urn:schemas-microsoft-com:compatibility.v1|application/"
              u"urn:schemas-microsoft-com:compatibility.v1|supportedOS@Id"_s
                                       << u"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"_s;
    QTest::addRow("per-monitor v2, then per-monitor") << settings + u"http://schemas.microsoft.com/SMI/2016/WindowsSettings|dpiAwareness"_s
                                                      << u"PerMonitorV2, PerMonitor"_s;
    QTest::addRow("per-monitor before Windows 10 1703") << settings + u"http://schemas.microsoft.com/SMI/2005/WindowsSettings|dpiAware"_s << u"true/pm"_s;
    QTest::addRow("UTF-8 code page") << settings + u"http://schemas.microsoft.com/SMI/2019/WindowsSettings|activeCodePage"_s << u"UTF-8"_s;
    const QString controls = root
        + u"urn:schemas-microsoft-com:asm.v1|dependency/urn:schemas-microsoft-com:asm.v1|dependentAssembly/urn:schemas-microsoft-com:asm.v1|assemblyIdentity"_s;
    QTest::addRow("common controls") << controls + u"@name"_s << u"Microsoft.Windows.Common-Controls"_s;
    QTest::addRow("common controls 6") << controls + u"@version"_s << u"6.0.0.0"_s;
    QTest::addRow("no elevation") << root
            + u"urn:schemas-microsoft-com:asm.v3|trustInfo/urn:schemas-microsoft-com:asm.v3|security/urn:schemas-microsoft-com:asm.v3|requestedPrivileges/"
              u"urn:schemas-microsoft-com:asm.v3|requestedExecutionLevel@level"_s
                                  << u"asInvoker"_s;
}

void WindowsManifestTest::declares()
{
    QFETCH(QString, path);
    QFETCH(QString, value);
    // Checked apart from the value, so that an absent path fails with the list of paths found
    // instead of an empty string.
    QVERIFY2(m_manifest.contains(path), qPrintable(QStringList(m_manifest.keys()).join(u'\n')));
    QCOMPARE(m_manifest.value(path), value);
}

QTEST_GUILESS_MAIN(WindowsManifestTest)
#include "tst_windowsmanifest.moc"
