#pragma once

#include "services/appservices.h"
#include "authorization/authorizationrequest.h"
#include "signedinfixture.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace RequestRoutes
{
inline const QString application = QStringLiteral("/oauth/v1/applications/demo-client");
inline const QString me = QStringLiteral("/api/v1/me");
inline const QString authorize = QStringLiteral("/api/v1/oauth/authorize");
inline const QString quickAccount = QStringLiteral("/oauth/v1/quick-account");
}

// The request a link carries; `extra` is appended to its query as written.
inline AuthorizationRequest requestFromLink(const QString &extra = {})
{
    const QUrl link(QStringLiteral("mingjiujiu://authorize?client_id=demo-client&redirect_uri=demoapp%3A%2F%2Fcb%3Fx%3D1"
                                   "&state=s1&code_challenge=abc&code_challenge_method=S256")
                    + extra);
    const std::optional<AuthorizationRequest> request = AuthorizationRequest::tryParse(link);
    if (!request) {
        qFatal("the test link is not a valid request");
    }
    return *request;
}

inline FakeService::Answer dataAnswer(const QJsonObject &data)
{
    return FakeService::json(200, {{QStringLiteral("data"), data}});
}

inline FakeService::Answer held(FakeService::Answer answer)
{
    answer.held = true;
    return answer;
}

inline QJsonObject bodyOf(const FakeService::Request &request)
{
    return QJsonDocument::fromJson(request.body).object();
}

// One of the two request pages against the fake service, with the fake
// clipboard and URL handler, made as QML makes it: collaborators and request
// set, then the component completes. Spies watch what the root listens to.
template<typename State>
struct RequestPageFixture {
    SignedInFixture f;
    FakeClipboard clipboard;
    FakeUrlLauncher launcher;
    AuthorizationRequest request;
    std::unique_ptr<State> state;
    std::unique_ptr<QSignalSpy> finished;
    std::unique_ptr<QSignalSpy> notices;

    AppServices services;

    explicit RequestPageFixture(const AuthorizationRequest &pending, bool signedIn = true)
        : f(signedIn)
        , request(pending)
    {
    }

    // Makes the state without waiting for anything.
    State &create()
    {
        state = std::make_unique<State>();
        finished = std::make_unique<QSignalSpy>(state.get(), &State::finished);
        notices = std::make_unique<QSignalSpy>(state.get(), &State::noticeRequested);
        services.api = f.api.get();
        services.clipboard = &clipboard;
        services.urlLauncher = &launcher;
        state->setProperty("services", QVariant::fromValue(&services));
        state->setRequest(request);
        state->componentComplete();
        return *state;
    }

    // Makes the state and waits until its lookup has ended either way.
    [[nodiscard]] bool start()
    {
        create();
        return QTest::qWaitFor([this] { return state->view() != State::View::Loading; }, 5000);
    }

    // Each notice as "error: <text>" or "<text>", in order.
    [[nodiscard]] QStringList noticeTexts() const
    {
        QStringList texts;
        for (const QList<QVariant> &notice : *notices) {
            texts.append((notice.at(1).toBool() ? QStringLiteral("error: ") : QString()) + notice.at(0).toString());
        }
        return texts;
    }

    [[nodiscard]] int requestsTo(const QString &path) const { return static_cast<int>(f.service.requestsTo(path).size()); }
};
