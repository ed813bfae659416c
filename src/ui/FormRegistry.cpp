/*
 * Keeps all registrations in one Registry created on first use. Window factories and commands are
 * hashed by name; synchronisation and the reminder pass each hold one function. Registering a
 * window or command, and clearing, tell the single observer; setting the synchronisation or
 * reminder functions does not.
 */
#include "ui/FormRegistry.h"

#include <QHash>

namespace tessarin
{

namespace
{

struct Registry {
    QHash<QString, FormFactory> forms;
    QHash<QString, std::function<void()>> commands;
    std::function<bool()> synchronisationBusy;
    std::function<void()> stopSynchronisation;
    std::function<void(ReminderTick)> reminderPass;
};

// The observer lives outside Registry, so ClearRegistrations keeps it and can still notify it.
std::function<void()> &observer()
{
    static std::function<void()> instance;
    return instance;
}

void notify()
{
    if (observer()) observer()();
}

Registry &registry()
{
    static Registry instance;
    return instance;
}

} // namespace

void RegisterForm(const QString &className, FormFactory factory)
{
    registry().forms.insert(className, std::move(factory));
    notify();
}

FormFactory RegisteredForm(const QString &className)
{
    return registry().forms.value(className);
}

void RegisterCommand(const QString &name, std::function<void()> command)
{
    registry().commands.insert(name, std::move(command));
    notify();
}

bool FormRegistered(const QString &className)
{
    // A missing name and a name registered with an empty factory both read as not registered.
    return bool(registry().forms.value(className));
}

bool CommandRegistered(const QString &name)
{
    return bool(registry().commands.value(name));
}

void setRegistrationObserver(std::function<void()> newObserver)
{
    observer() = std::move(newObserver);
}

bool RunRegisteredCommand(const QString &name)
{
    // A copy: the command may register commands itself.
    const std::function<void()> command = registry().commands.value(name);
    if (!command) return false;
    command();
    return true;
}

void RegisterSynchronisation(std::function<bool()> busy, std::function<void()> stop)
{
    registry().synchronisationBusy = std::move(busy);
    registry().stopSynchronisation = std::move(stop);
}

bool SynchronisationBusy()
{
    // Unset reads as not busy; the short-circuit keeps an empty function from being called.
    return registry().synchronisationBusy && registry().synchronisationBusy();
}

void StopSynchronisation()
{
    if (registry().stopSynchronisation) registry().stopSynchronisation();
}

void RegisterReminderPass(std::function<void(ReminderTick tick)> pass)
{
    registry().reminderPass = std::move(pass);
}

void RunReminderPass(ReminderTick tick)
{
    // Copied first, so a pass that registers a new pass still runs to its end.
    const std::function<void(ReminderTick)> pass = registry().reminderPass;
    if (pass) pass(tick);
}

void ClearRegistrations()
{
    // Resets the hashes, both synchronisation functions and the reminder pass; the observer stays
    // and is told.
    registry() = Registry();
    notify();
}

} // namespace tessarin
