#pragma once

#include "maker/check/DeploymentCheck.h"
#include "maker/handout/CodeSigning.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// What the customers' setup program is made from, as the maker's kit carries it: the program's
// files without settings and unsigned, the generic setup program (NSIS, made on Linux from
// packaging/nsis/NSIS.template.in) and its uninstaller, unsigned as well.
struct HandoutKit {
    QString programFolder;
    QString setupProgram;
    QString uninstaller;
    QString version; // the program's, e.g. 1.0.0.71
};

// The kit's parts in `folder` (the desk's own folder in the kit): customer/ and
// customer-setup/{setup.exe,Uninstall.exe,version.txt}.
HandoutKit handoutKitIn(const QString& folder);
// What is missing of the kit, in Chinese; empty when it is whole. Outside Windows, where no kit
// is installed, a folder without any of it is told where setup programs are made instead.
QString handoutKitProblem(const HandoutKit& kit);

struct HandoutOptions {
    DeploymentCheckOptions check; // check.folder is the deployment folder
    HandoutKit kit;
    QString outputFolder;
    std::optional<SigningIdentity> signing; // none: nothing is signed
    QStringList toleratedSteps;             // check steps whose ✗ does not stop the hand-out
};

struct HandoutResult {
    bool done = false;
    QString problem; // Chinese, when not done
    int revision = 0;
    QString version; // program version and revision, as the setup program shows it
    QString setupProgram;
    QString portableZip;
    QStringList notes; // what the maker should know, e.g. that nothing was signed
};

struct HandoutReport {
    std::function<void(const CheckLine&)> checkLine;
    std::function<void(int percent, const QString& what)> progress;
};

// The customers' setup program and portable zip of the deployment `options.check.folder`, each
// carrying exactly its config.xml, mail.ini and caFile, into the output folder: the deployment
// checked first (a ✗ stops everything, ⚠ lines pass), its revision raised, our executables, the
// uninstaller and the setup program signed when a certificate is given. Blocks; meant for a
// thread of its own.
HandoutResult handOut(const HandoutOptions& options, const HandoutReport& report);

// The revision after `revision` as the setup program, its file name and the uninstall entry
// show it, e.g. "1.0.0.71-r3".
QString handoutVersion(const QString& programVersion, int revision);
