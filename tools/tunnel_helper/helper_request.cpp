/*
 * Turns one request line into a typed HelperRequest, or into a RequestError whose kind tells a
 * malformed request from a refused tunnel configuration. The line must be a single JSON object.
 * Its command picks the fields it may carry, and any other field refuses the whole request before
 * any value is read. Up, switch, down and status must name the interface the helper was started
 * with, and up and switch also carry a configuration text that must parse. Split-tunnel lists are
 * bounded, checked item by item and de-duplicated.
 */
#include "helper_request.h"

#include "core/tunnel_helper_protocol.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

namespace Protocol = TunnelHelperProtocol;

namespace {

// Reports the first key, in the object's iteration order, that the command does not allow. An
// empty message stands for no unknown field, and the caller tests for that instead of an optional.
RequestError unknownFields(const QJsonObject& object, const QSet<QString>& known) {
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!known.contains(it.key()))
            return RequestError{QStringLiteral("unknown field \"%1\"").arg(it.key()), Protocol::ErrorKind::request};
    return RequestError{};
}

// A missing or non-text field gives the "required" message. A text naming another interface is
// refused with both names, so the client sees which one the helper manages.
std::optional<RequestError> checkInterface(const QJsonObject& object, const QString& interfaceName) {
    const QJsonValue value = object.value(Protocol::Field::interfaceName);
    if (!value.isString())
        return RequestError{QStringLiteral("field \"interface\" is required"), Protocol::ErrorKind::request};
    if (value.toString() != interfaceName)
        return RequestError{QStringLiteral("interface \"%1\" is not the interface this helper manages (\"%2\")")
                                .arg(value.toString(), interfaceName),
                            Protocol::ErrorKind::request};
    return std::nullopt;
}

// Only here does an error get the config kind. A missing field is a malformed request, while a
// text the parser rejects is a refused configuration, reported with the parser's own message.
std::variant<WireGuardConfig, RequestError> configOf(const QJsonObject& object) {
    const QJsonValue value = object.value(Protocol::Field::config);
    if (!value.isString())
        return RequestError{QStringLiteral("field \"config\" is required"), Protocol::ErrorKind::request};
    auto parsed = parseWireGuardConfig(value.toString());
    if (auto* error = std::get_if<ConfigError>(&parsed))
        return RequestError{QStringLiteral("configuration refused: ") + error->message, Protocol::ErrorKind::config};
    return std::get<WireGuardConfig>(std::move(parsed));
}

RequestError refused(const QString& message) {
    return RequestError{message, Protocol::ErrorKind::request};
}

bool hasControlCharacter(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

/// An excluded program: an absolute, normalised path to an existing regular executable. The helper matches the
/// file the kernel runs, so a link is kept as its target.
std::variant<QString, RequestError> executableOf(const QJsonValue& value) {
    if (!value.isString())
        return refused(QStringLiteral("\"apps\" holds paths (texts)"));
    const QString path = value.toString();
    if (path.size() > Protocol::maxExecutablePathLength)
        return refused(QStringLiteral("an excluded program's path is longer than %1 characters")
                           .arg(Protocol::maxExecutablePathLength));
    if (hasControlCharacter(path))
        return refused(QStringLiteral("an excluded program's path holds a control character"));
    // cleanPath leaves a normalised path unchanged, so "/usr/bin//x", "/usr/bin/../bin/x" or
    // "/usr/bin/x/" differ from their cleaned form and are refused rather than rewritten.
    if (!path.startsWith(QLatin1Char('/')) || QDir::cleanPath(path) != path)
        return refused(QStringLiteral("excluded program \"%1\" is not an absolute, normalised path").arg(path));
    const QFileInfo file(path);
    // canonicalFilePath resolves every link and is empty for a path that does not exist. The
    // existence, regular-file and executable tests therefore apply to the final target, and that
    // target is what gets returned.
    const QString target = file.canonicalFilePath();
    const QFileInfo resolved(target);
    if (target.isEmpty() || !resolved.isFile() || !resolved.isExecutable())
        return refused(QStringLiteral("excluded program \"%1\" is not an existing executable file").arg(path));
    return target;
}

std::variant<HelperRequest, RequestError> splitTunnelOf(const QJsonObject& object) {
    const QJsonValue apps = object.value(Protocol::Field::apps);
    const QJsonValue ranges = object.value(Protocol::Field::ranges);
    // Both lists are required, even when empty. Their sizes are bounded before any entry is
    // checked, so one request cannot make the helper resolve an unbounded number of paths.
    if (!apps.isArray() || !ranges.isArray())
        return refused(QStringLiteral("fields \"apps\" and \"ranges\" are lists"));
    if (apps.toArray().size() > Protocol::maxExcludedApps)
        return refused(QStringLiteral("at most %1 excluded programs").arg(Protocol::maxExcludedApps));
    if (ranges.toArray().size() > Protocol::maxExcludedRanges)
        return refused(QStringLiteral("at most %1 excluded ranges").arg(Protocol::maxExcludedRanges));
    SplitTunnelRequest request;
    for (const QJsonValue& app : apps.toArray()) {
        auto checked = executableOf(app);
        if (auto* error = std::get_if<RequestError>(&checked))
            return *error;
        // Duplicates are compared after link resolution, so two links to the same file leave one
        // entry.
        if (!request.apps.contains(std::get<QString>(checked)))
            request.apps << std::get<QString>(checked);
    }
    for (const QJsonValue& range : ranges.toArray()) {
        const QString text = range.toString();
        // A non-text entry gives an empty text and no parse. The refusal then says "not a text"
        // instead of asking IpRange::problem, and it quotes at most 64 characters of the entry.
        const std::optional<IpRange> parsed = range.isString() ? IpRange::parse(text) : std::nullopt;
        if (!parsed)
            return refused(
                QStringLiteral("excluded range \"%1\" refused: %2")
                    .arg(text.left(64), range.isString() ? IpRange::problem(text) : QStringLiteral("not a text")));
        if (!request.ranges.contains(*parsed))
            request.ranges << *parsed;
    }
    const QJsonValue pids = object.value(Protocol::Field::pids);
    // pids may be left out. An undefined value gives an empty array from toArray, so both bound
    // checks below pass and the loop does nothing.
    if (!pids.isUndefined() && !pids.isArray())
        return refused(QStringLiteral("field \"pids\" is a list"));
    if (pids.toArray().size() > Protocol::maxExcludedProcesses)
        return refused(QStringLiteral("at most %1 processes").arg(Protocol::maxExcludedProcesses));
    if (request.apps.isEmpty() && !pids.toArray().isEmpty())
        return refused(QStringLiteral("processes are moved only along with excluded programs"));
    for (const QJsonValue& pid : pids.toArray()) {
        // Whole numbers from 2 on (1 is init); pid_max is at most 2^22.
        const double value = pid.toDouble(-1);
        // A non-number reads as -1 and fails the lower bound. Accepted values are whole numbers
        // from 2 to 4194304; for example, 1.5 fails because qint64(1.5) is 1, which differs from
        // 1.5.
        if (!pid.isDouble() || value < 2 || value > (1 << 22) || value != static_cast<double>(qint64(value)))
            return refused(QStringLiteral("\"pids\" holds process ids"));
        request.pids << static_cast<qint64>(value);
    }
    return HelperRequest{std::move(request)};
}

} // namespace

// The checks run in this order: JSON shape, then the command, then unknown fields, then each
// command's own values. The interface is checked only after the commands that never carry it have
// returned.
std::variant<HelperRequest, RequestError> parseHelperRequest(const QByteArray& line, const QString& interfaceName) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(line, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return RequestError{QStringLiteral("a request is one JSON object per line"), Protocol::ErrorKind::request};
    const QJsonObject object = document.object();
    // A missing or non-text command reads as an empty text and so ends at the unknown-command
    // refusal.
    const QString command = object.value(Protocol::Field::command).toString();

    const QString fieldCommand = Protocol::Field::command;
    const QString fieldInterface = Protocol::Field::interfaceName;
    // Every command may carry the command field. The branches add what each command may carry, and
    // hello and the split-tunnel join keep only this one.
    QSet<QString> known{fieldCommand};
    if (command == Protocol::Command::up || command == Protocol::Command::switchPeer) {
        known << fieldInterface << QString(Protocol::Field::config);
    } else if (command == Protocol::Command::down || command == Protocol::Command::status) {
        known << fieldInterface;
    } else if (command == Protocol::Command::killSwitch) {
        // The kill switch set has no interface field, so a kill switch request that names one is
        // refused as an unknown field.
        known << QString(Protocol::Field::on) << QString(Protocol::Field::allowLocalNetwork);
    } else if (command == Protocol::Command::splitTunnel) {
        known << QString(Protocol::Field::apps) << QString(Protocol::Field::ranges) << QString(Protocol::Field::pids);
    } else if (command != Protocol::Command::hello && command != Protocol::Command::splitTunnelJoin) {
        return RequestError{QStringLiteral("unknown command \"%1\"").arg(command), Protocol::ErrorKind::request};
    }
    // This runs before any value is checked, so a request with both an unknown field and a bad
    // value reports the unknown field.
    if (RequestError unknown = unknownFields(object, known); !unknown.message.isEmpty())
        return unknown;

    if (command == Protocol::Command::hello)
        return HelperRequest{HelloRequest{}};
    if (command == Protocol::Command::splitTunnelJoin)
        return HelperRequest{SplitTunnelJoinRequest{}};
    if (command == Protocol::Command::splitTunnel)
        return splitTunnelOf(object);
    if (command == Protocol::Command::killSwitch) {
        const QJsonValue on = object.value(Protocol::Field::on);
        if (!on.isBool())
            return RequestError{QStringLiteral("field \"on\" must be true or false"), Protocol::ErrorKind::request};
        const QJsonValue allowLocal = object.value(Protocol::Field::allowLocalNetwork);
        if (!allowLocal.isUndefined() && !allowLocal.isBool())
            return RequestError{QStringLiteral("field \"allow_local_network\" must be true or false"),
                                Protocol::ErrorKind::request};
        // allow_local_network may be left out and then means false; on is required.
        return HelperRequest{KillSwitchRequest{on.toBool(), allowLocal.toBool(false)}};
    }
    // Only up, switch, down and status get this far, and each must name the managed interface.
    if (auto error = checkInterface(object, interfaceName))
        return *error;
    if (command == Protocol::Command::down)
        return HelperRequest{BringDownRequest{}};
    if (command == Protocol::Command::status)
        return HelperRequest{StatusRequest{}};

    auto config = configOf(object);
    if (auto* error = std::get_if<RequestError>(&config))
        return *error;
    WireGuardConfig parsed = std::get<WireGuardConfig>(std::move(config));
    if (command == Protocol::Command::up)
        return HelperRequest{BringUpRequest{std::move(parsed)}};
    return HelperRequest{SwitchPeerRequest{std::move(parsed)}};
}
