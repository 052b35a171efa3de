#pragma once

#include <QList>
#include <QString>
#include <QTextStream>

namespace tarvik {

struct Error;

// Every message box of the program goes through this interface, so that windows and the
// engine can be driven offscreen and their messages read back.
class Messages
{
public:
    enum class Icon { None, Information, Exclamation, Critical, Question };
    // YesNoDefaultNo: a question whose Yes destroys data, so that Enter answers No.
    // SaveDiscardCancel: unsaved changes; Save is the default button, Escape answers Cancel.
    // ReloadOverwriteCancel: a save that met another user's change; Cancel is the default, so
    // that Enter overwrites nothing.
    enum class Buttons { Ok, YesNo, OkCancel, YesNoDefaultNo, SaveDiscardCancel, ReloadOverwriteCancel };
    enum class Answer { Ok, Yes, No, Cancel, Save, Discard, Reload, Overwrite };

    static QString applicationTitle() { return QStringLiteral("Tarvik"); }

    virtual ~Messages() = default;
    virtual Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) = 0;

    // A fixed text with its own title, usually with the information icon.
    void inform(const QString &text, const QString &title, Icon icon = Icon::Information)
    {
        show(text, title, icon, Buttons::Ok);
    }
    // A fixed text without a title of its own: the application title shows.
    void plain(const QString &text, Icon icon = Icon::None) { show(text, applicationTitle(), icon, Buttons::Ok); }
    // An unexpected failure: its number, the separator its caller uses, its description.
    void error(int number, const QString &separator, const QString &description)
    {
        show(QString::number(number) + separator + description, applicationTitle(), Icon::None, Buttons::Ok);
    }
    void error(const Error &e, const QString &separator);
    Answer ask(const QString &text, const QString &title, Icon icon = Icon::Question)
    {
        return show(text, title, icon, Buttons::YesNo);
    }
    // Asks before something is deleted for good: Yes deletes, and No is the default.
    bool confirmDelete(const QString &text, const QString &title, Icon icon = Icon::None)
    {
        return show(text, title, icon, Buttons::YesNoDefaultNo) == Answer::Yes;
    }
    // The box's default answer for `buttons`: what Enter gives.
    static Answer defaultAnswer(Buttons buttons);
};

// Keeps every message and answers from a script (the box's default answer when the script
// runs out).
class RecordingMessages : public Messages
{
public:
    struct Record
    {
        QString text;
        QString title;
        Icon icon;
        Buttons buttons;
    };

    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override;

    QList<Record> records;
    QList<Answer> script;

    QStringList texts() const;
    void clear() { records.clear(); }
};

// Writes each message as one line to `to` (standard error when null); answers Yes. For the CLI.
class StreamMessages : public Messages
{
public:
    explicit StreamMessages(QTextStream *to = nullptr)
        : m_to(to)
    {
    }
    Answer show(const QString &text, const QString &title, Icon icon, Buttons buttons) override;
    QStringList shown;

private:
    QTextStream *m_to;
};

} // namespace tarvik
