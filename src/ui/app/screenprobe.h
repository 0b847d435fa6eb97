#pragma once

#include <QObject>

class AuthPageState;
class HomePageState;

// Where screens say that they were made, for whoever measures them (the
// frame report bench/run reads). Nothing listens in a normal run.
class ScreenProbe : public QObject
{
    Q_OBJECT

public:
    [[nodiscard]] static ScreenProbe &instance();

Q_SIGNALS:
    void signInMade(AuthPageState *state);
    void messageCenterMade(HomePageState *state);
};
