/*
 * Supplies the default answer of each button set and two message sinks that need no window. The
 * helpers of Messages all end in the virtual show(), so a sink overrides that one method and
 * receives every text, title and button set. One sink records and replays scripted answers, the
 * other prints and answers by a fixed rule.
 */
#include "Messages.h"

#include "Error.h"

#include <cstdio>

namespace tarvik {

void Messages::error(const Error &e, const QString &separator)
{
    // The step was not done, and nothing needs restarting.
    if (e.number == ErrorNumber::ServerUnreachable)
        error(e.number, separator,
              e.description + QStringLiteral("\n\nTry again once the server answers: Tarvik connects again by itself."));
    else
        error(e.number, separator, e.description);
}

Messages::Answer Messages::defaultAnswer(Buttons buttons)
{
    switch (buttons) {
    case Buttons::Ok:
    case Buttons::OkCancel:
        return Answer::Ok;
    case Buttons::YesNo:
        return Answer::Yes;
    case Buttons::YesNoDefaultNo:
        return Answer::No;
    case Buttons::SaveDiscardCancel:
        return Answer::Save;
    case Buttons::ReloadOverwriteCancel:
        return Answer::Cancel;
    }
    return Answer::Ok;
}

Messages::Answer RecordingMessages::show(const QString &text, const QString &title, Icon icon, Buttons buttons)
{
    records.append({text, title, icon, buttons});
    // Every box takes one answer from the front, also those of inform() and plain() whose answer
    // is dropped, so a script must count them too.
    if (!script.isEmpty())
        return script.takeFirst();
    return defaultAnswer(buttons);
}

QStringList RecordingMessages::texts() const
{
    QStringList out;
    for (const auto &r : records)
        out << r.text;
    return out;
}

Messages::Answer StreamMessages::show(const QString &text, const QString &title, Icon, Buttons buttons)
{
    shown << text;
    // The title is put in front only when it differs from the application's own.
    const QString line =
        (title == applicationTitle() ? QString() : title + QStringLiteral(": ")) + text + QLatin1Char('\n');
    if (m_to) {
        *m_to << line;
        m_to->flush();
    } else {
        std::fputs(line.toLocal8Bit().constData(), stderr);
    }
    if (buttons == Buttons::ReloadOverwriteCancel)
        return Answer::Cancel; // nobody to ask: another user's change is never overwritten
    // YesNoDefaultNo also gets Yes here, so confirmDelete() returns true, while defaultAnswer()
    // would give No.
    return buttons == Buttons::Ok ? Answer::Ok : Answer::Yes;
}

} // namespace tarvik
