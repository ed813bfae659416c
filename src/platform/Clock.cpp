/*
 * Keeps one process-wide State that set() fills and reset() switches off; now() reads it, giving
 * the set moment either frozen or advanced by the timer that set() started.
 */
#include "platform/Clock.h"

#include <QElapsedTimer>

namespace tessarin::Clock
{

namespace
{
struct State {
    bool set = false;
    bool frozen = true;
    QDateTime moment;
    QElapsedTimer since;
};
State &state()
{
    static State s;
    return s;
}
} // namespace

QDateTime now()
{
    const State &s = state();
    if (!s.set) return QDateTime::currentDateTime();
    // In running mode a clock set to 9:00:00 and read 1500 ms later gives 9:00:01.500.
    return s.frozen ? s.moment : s.moment.addMSecs(s.since.elapsed());
}

QDate today()
{
    return now().date();
}

void set(const QDateTime &moment, bool frozen)
{
    State &s = state();
    s.set = true;
    s.frozen = frozen;
    s.moment = moment;
    s.since.start();
}

void reset()
{
    state().set = false;
}

} // namespace tessarin::Clock
