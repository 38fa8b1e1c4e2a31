// Runs a built kalderyn-cli as a child process and keeps what it said.
#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <unistd.h>

namespace kalderyn::testing {

struct CliOutcome {
    int status = -1; // exit code; -1 when it crashed or did not finish
    QByteArray out;
    QByteArray err;
};

struct CliRun {
    QString program;          // the kalderyn-cli to run
    QString configHome;       // XDG_CONFIG_HOME: where the saved language is looked for
    QString home;             // HOME, when not empty
    QString dataHome;         // XDG_DATA_HOME, where results are kept; configHome + "/data" when empty
    QString workingDirectory; // when not empty
    QString lang;             // LANG, LC_ALL and LC_MESSAGES unset; when empty, LC_ALL=C.UTF-8
    // As the unprivileged user "nobody" when this runs as root, who reads whatever
    // the permission bits say.
    bool asNobody = false;
    // More of the environment: "NAME=value" sets, "NAME" alone unsets.
    QStringList environment;
    // On a pseudo-terminal (util-linux script): standard output and standard error are
    // the terminal, and both come back in out.
    bool terminal = false;
};

// text quoted for sh.
inline QString shellQuoted(const QString& text)
{
    QString quoted = text;
    quoted.replace('\'', "'\\''");
    return '\'' + quoted + '\'';
}

// Every run is in the C.UTF-8 locale, or the one how.lang names, and ends within a
// minute, or fails the test.
inline CliOutcome runCliProcess(const CliRun& how, const QStringList& args)
{
    QString program = how.program;
    QStringList arguments = args;
    if (how.asNobody && ::geteuid() == 0) {
        arguments = QStringList{"--reuid=65534", "--regid=65534", "--clear-groups", program} + args;
        program = "setpriv";
    }
    if (how.terminal) {
        QString command = shellQuoted(program);
        for (const QString& argument : arguments)
            command += ' ' + shellQuoted(argument);
        arguments = QStringList{"--quiet", "--return", "--command", command, "/dev/null"};
        program = "script";
    }
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (how.lang.isEmpty()) {
        env.insert("LC_ALL", "C.UTF-8");
    } else {
        env.remove("LC_ALL");
        env.remove("LC_MESSAGES");
        env.insert("LANG", how.lang);
    }
    env.insert("XDG_CONFIG_HOME", how.configHome);
    // Never the real results file of whoever runs the tests.
    env.insert("XDG_DATA_HOME", !how.dataHome.isEmpty()     ? how.dataHome
                                : !how.configHome.isEmpty() ? how.configHome + "/data"
                                                            : QStringLiteral("/nonexistent/kalderyn-tests"));
    for (const QString& entry : how.environment) {
        const qsizetype eq = entry.indexOf('=');
        if (eq < 0)
            env.remove(entry);
        else
            env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    if (!how.home.isEmpty())
        env.insert("HOME", how.home);
    process.setProcessEnvironment(env);
    if (!how.workingDirectory.isEmpty())
        process.setWorkingDirectory(how.workingDirectory);
    process.start(program, arguments);
    CliOutcome run;
    if (!process.waitForStarted(60000) || !process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished(5000);
        ADD_FAILURE() << "kalderyn-cli did not finish: " << args.join(' ').toStdString();
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

// What is wrong with a kalderyn-cli JSON document by the project's JSON Schema
// (docs/kalderyn-cli.schema.json), one error a line; empty when it is valid. Every
// test that makes a document checks it here; a test target using this defines
// KALDERYN_JSON_SCHEMA and KALDERYN_JSON_SCHEMA_CHECK (kalderyn_check_json_schema()
// in tests/cli.cmake does).
#ifdef KALDERYN_JSON_SCHEMA
inline QString jsonSchemaProblems(const QByteArray& document)
{
    QProcess check;
    check.start(KALDERYN_PYTHON, {KALDERYN_JSON_SCHEMA_CHECK, KALDERYN_JSON_SCHEMA});
    if (!check.waitForStarted(30000))
        return "python3 could not be started to check the document";
    check.write(document);
    check.closeWriteChannel();
    if (!check.waitForFinished(60000)) {
        check.kill();
        check.waitForFinished(5000);
        return "the schema check did not finish";
    }
    if (check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0)
        return {};
    const QString said = QString::fromUtf8(check.readAllStandardOutput() + check.readAllStandardError());
    return said.isEmpty() ? QString("the schema check failed") : said;
}
#endif

} // namespace kalderyn::testing
