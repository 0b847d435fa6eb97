#include "privatedisplay.h"

using namespace Qt::StringLiterals;

PrivateDisplay::PrivateDisplay()
{
    // -displayfd: the server takes the first free display number and prints it.
    // -noreset: otherwise the server resets when its last client leaves and refuses
    // whoever connects during the reset.
    m_server.start(u"Xvfb"_s, {u"-displayfd"_s, u"1"_s, u"-nolisten"_s, u"tcp"_s, u"-noreset"_s, u"-screen"_s, u"0"_s, u"1024x768x24"_s});
    if (!m_server.waitForStarted(10000)) {
        m_error = u"Xvfb did not start (Debian package xvfb): "_s + m_server.errorString();
        return;
    }
    QByteArray printed;
    while (!printed.contains('\n') && m_server.waitForReadyRead(10000)) {
        printed += m_server.readAllStandardOutput();
    }
    bool isNumber = false;
    const int display = printed.trimmed().toInt(&isNumber);
    if (!isNumber) {
        m_error = u"Xvfb printed no display number: "_s + QString::fromLocal8Bit(m_server.readAllStandardError());
        m_server.kill();
        m_server.waitForFinished();
        return;
    }
    m_name = u":%1"_s.arg(display);
}

PrivateDisplay::~PrivateDisplay()
{
    if (m_server.state() != QProcess::NotRunning) {
        m_server.terminate();
        if (!m_server.waitForFinished(5000)) {
            m_server.kill();
            m_server.waitForFinished();
        }
    }
}
