#include "StartFolder.h"

#include "store/Database.h"
#include "store/WorkingFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tarvik::StartFolder {

namespace {

// The per-user folder, made on first use with the same code as tarvik-cli init; afterwards it
// becomes the working folder; false when it could not be made (the user has been told).
bool enterUserFolder(Messages &messages, const Clock &clock)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    const QString title = Messages::applicationTitle();
    if (!QFileInfo::exists(QDir(folder).absoluteFilePath(LocalFileName))) {
        const bool demo =
            messages.show(QStringLiteral("Tarvik will keep its data in %1.\n\n"
                                         "Include the demo data set (three business units with "
                                         "investments, cash flow figures, currencies and CPI)?")
                              .arg(QDir::toNativeSeparators(folder)),
                          title, Messages::Icon::Question, Messages::Buttons::YesNo) == Messages::Answer::Yes;
        if (auto e = WorkingFolder::create(folder, demo, clock.currentYear())) {
            messages.show(QStringLiteral("The folder %1 could not be set up:\n%2")
                              .arg(QDir::toNativeSeparators(folder), e->description),
                          title, Messages::Icon::Critical, Messages::Buttons::Ok);
            return false;
        }
    } else if (auto e = WorkingFolder::refreshSupportFiles(folder, QCoreApplication::applicationVersion())) {
        // Old templates still work; say so and go on.
        messages.show(QStringLiteral("The report templates and help in %1 could not be updated:\n%2")
                          .arg(QDir::toNativeSeparators(folder), e->description),
                      title, Messages::Icon::Exclamation, Messages::Buttons::Ok);
    }
    return QDir::setCurrent(folder);
}

} // namespace

Arguments parse(const QStringList &arguments)
{
    Arguments out;
    for (const QString &arg : arguments) {
        if (arg == QLatin1String("--user-folder"))
            out.userFolder = true;
        else if (!arg.startsWith(QLatin1Char('-')) && out.folder.isEmpty())
            out.folder = arg;
        else if (out.unknown.isEmpty())
            out.unknown = arg;
    }
    return out;
}

bool enter(const Arguments &arguments, Messages &messages, const Clock &clock)
{
    if (arguments.folder.isEmpty())
        return !arguments.userFolder || enterUserFolder(messages, clock);
    // A folder given, by the menu entry too, is worked in instead of the per-user one.
    if (auto e = WorkingFolder::check(arguments.folder)) {
        messages.show(QStringLiteral("Tarvik cannot work in %1.\n\n%2")
                          .arg(QDir::toNativeSeparators(QFileInfo(arguments.folder).absoluteFilePath()), e->description),
                      Messages::applicationTitle(), Messages::Icon::Critical, Messages::Buttons::Ok);
        return false;
    }
    return QDir::setCurrent(arguments.folder);
}

} // namespace tarvik::StartFolder
