#pragma once

#include "api/profile.h"
#include "services/appservices.h"
#include "message_center/filterdraft.h"
#include "message_center/inbox.h"
#include "message_center/livestream.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>
#include <exception>
#include <memory>
#include <optional>

// The message center a signed-in person sees: which view shows, the section,
// the profile, the dialogs it asks for, the delete question and signing out.
// The list with its counters and filters is the inbox; new messages come
// through the live stream. The views only read it and call it.
//
// QML makes it with `services` set; work starts when the component is
// complete (the stream opens, then the first load).
class HomePageState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)

    Q_PROPERTY(AppServices *services READ services WRITE setServices NOTIFY servicesChanged REQUIRED)
    Q_PROPERTY(Inbox *inbox READ inbox CONSTANT)
    Q_PROPERTY(FilterDraft *draft READ draft CONSTANT)
    // Made when the component is complete, with the services it was given.
    Q_PROPERTY(LiveStream *liveStream READ liveStream NOTIFY liveStreamChanged)

    // Which of the three screens shows: the error page, the first-load spinner or the layout.
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString loadErrorText READ loadErrorText NOTIFY viewChanged)
    Q_PROPERTY(Section section READ section WRITE setSection NOTIFY sectionChanged)

    // The profile as the frame shows it.
    Q_PROPERTY(QString displayName READ displayName NOTIFY profileChanged)
    Q_PROPERTY(QString initial READ initial NOTIFY profileChanged)
    Q_PROPERTY(QString account READ account NOTIFY profileChanged)

public:
    enum class View { Loading, Error, Ready };
    Q_ENUM(View)
    enum class Section { Messages, Account };
    Q_ENUM(Section)

    explicit HomePageState(QObject *parent = nullptr);
    ~HomePageState() override;

    void classBegin() override { }
    void componentComplete() override;

    [[nodiscard]] AppServices *services() const { return m_services; }
    void setServices(AppServices *services);
    [[nodiscard]] Inbox *inbox() { return &m_inbox; }
    [[nodiscard]] FilterDraft *draft() { return &m_draft; }
    [[nodiscard]] LiveStream *liveStream() { return m_stream.get(); }
    [[nodiscard]] View view() const;
    [[nodiscard]] QString loadErrorText() const;
    [[nodiscard]] Section section() const { return m_section; }
    void setSection(Section section);
    [[nodiscard]] QString displayName() const { return m_profile.value_or(Profile()).shownName(); }
    [[nodiscard]] QString initial() const { return m_profile.value_or(Profile()).initial(); }
    [[nodiscard]] QString account() const { return m_profile.value_or(Profile()).account; }

    // The operations of the screen. Each is a task so tests can wait for it;
    // QML calls the start… invokables below, which start them detached.
    // The profile and the first page under the applied filters. False when
    // no answer came (the connection is broken); true otherwise, also when
    // the service answered with an error or a newer load took over.
    QCoro::Task<bool> load();
    QCoro::Task<> loadMore();
    QCoro::Task<> setLevelFilter(QString level);
    QCoro::Task<> setUnreadFilter(bool unreadOnly);
    QCoro::Task<> applyTextFilters();
    QCoro::Task<> clearFilters();
    // Marks an unread message read (only after the service confirms), then asks for its dialog.
    QCoro::Task<> openMessage(Message message);
    // Asks for confirmation, deletes on the service, removes the row. True when deleted.
    QCoro::Task<bool> deleteMessage(Message message);
    QCoro::Task<> copyAccount();

    // What an event of the stream does to the list and to the desktop's notifications.
    void onArrival(const MessageEvent &event);
    // A new message on the desktop.
    void announce(const Message &message);

    Q_INVOKABLE void startLoad();
    Q_INVOKABLE void startLoadMore();
    Q_INVOKABLE void startSetLevelFilter(const QString &level);
    Q_INVOKABLE void startSetUnreadFilter(bool unreadOnly);
    Q_INVOKABLE void startApplyTextFilters();
    Q_INVOKABLE void startClearFilters();
    Q_INVOKABLE void startOpenMessage(int row);
    Q_INVOKABLE void startDeleteMessage(int row);
    Q_INVOKABLE void startCopyAccount();
    Q_INVOKABLE void signOut();
    // The delete confirmation's answer: true for "删除", false for "取消" or any other way of closing it.
    Q_INVOKABLE void answerDeleteConfirmation(bool confirmed);

Q_SIGNALS:
    void servicesChanged();
    void liveStreamChanged();
    void viewChanged();
    void sectionChanged();
    void profileChanged();
    // Show the detail dialog for this message.
    void messageDialogRequested(const Message &message);
    // Show the delete confirmation for a message with this title ("这条消息" when it has none);
    // answer with answerDeleteConfirmation().
    void deleteConfirmationRequested(const QString &title);
    void deleteConfirmationAnswered(bool confirmed);
    // A transient notice at the bottom of the window.
    void noticeRequested(const QString &text, bool error);

private:
    // The one way the filters change: applied, then loaded, unless they are applied already.
    QCoro::Task<> refilter(MessageFilters filters);
    void showCaughtUp(const QList<Message> &messages, const QString &key);
    // The message was read or deleted, here or elsewhere: its notification goes.
    void withdrawNotification(const Message &message);
    void setLoaded(std::optional<Profile> profile, std::exception_ptr failure);

    QPointer<AppServices> m_services;
    Inbox m_inbox;
    FilterDraft m_draft{&m_inbox};
    std::unique_ptr<LiveStream> m_stream;
    std::optional<Profile> m_profile;
    std::exception_ptr m_loadError;
    Section m_section = Section::Messages;
};
