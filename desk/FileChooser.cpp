/*
 * Implements the three choosers twice and picks one set when compiled: thin calls to QFileDialog,
 * or the Windows dialogs where Qt lacks it. In the Windows set, opening and saving a file share
 * one function around OPENFILENAMEW, while folders go through the COM dialog. Paths are turned to
 * backslashes on the way in and back to Qt's slashes on the way out, so callers see the same form
 * from either set.
 */
#include "desk/FileChooser.h"

#include <QtWidgets/qtwidgetsglobal.h>

#if QT_CONFIG(filedialog)
#include <QFileDialog>

QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, folder, filter);
}

QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& path,
                       const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, path, filter);
}

QString chooseFolder(QWidget* parent, const QString& caption, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent, caption, folder);
}
#else
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <algorithm>
#include <string>
#include <windows.h>
// After windows.h, whose types they use.
#include <commdlg.h>
#include <shobjidl.h>

using namespace Qt::StringLiterals;

namespace {

// The dialog is owned by the top-level window, not by the widget itself, so that it blocks the
// whole window while open.
HWND ownerOf(QWidget* parent) {
    return parent ? reinterpret_cast<HWND>(parent->window()->winId()) : nullptr;
}

// Qt's "name (*.a *.b);;..." as Windows' "name\0*.a;*.b\0...\0\0".
std::wstring windowsFilter(const QString& filter) {
    // Takes the last parentheses of an entry, at its end, so parentheses earlier in the name do no
    // harm.
    static const QRegularExpression patterns(u"\\(([^)]*)\\)\\s*$"_s);
    std::wstring result;
    // "PEM 证书 (*.pem *.crt);;所有文件 (*)" becomes the pairs "PEM 证书 (*.pem *.crt)", "*.pem;*.crt" and
    // "所有文件 (*)", "*". An entry without parentheses gets "*".
    for (const QString& entry : filter.split(u";;"_s, Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch match = patterns.match(entry);
        const QString wildcards = match.hasMatch()
                                      ? match.captured(1).split(u' ', Qt::SkipEmptyParts).join(u';')
                                      : u"*"_s;
        result += entry.toStdWString();
        result.push_back(L'\0');
        result += wildcards.toStdWString();
        result.push_back(L'\0');
    }
    // The extra null after the last pair ends the whole list; without it Windows would read on
    // past the string.
    result.push_back(L'\0');
    return result;
}

QString chooseFile(QWidget* parent, const QString& caption, const QString& start,
                   const QString& filter, bool saving) {
    const QFileInfo startInfo(start);
    // Serves both ways: it carries the suggested name in and the chosen path out. It holds 260 * 8
    // = 2080 characters with the final null; a longer path makes the call fail, which reads as
    // nothing chosen.
    std::wstring file(MAX_PATH * 8, L'\0');
    const std::wstring name =
        QDir::toNativeSeparators(saving ? startInfo.fileName() : QString()).toStdWString();
    // Copies at most size - 1 characters so a null remains at the end. When opening, the name is
    // empty and the buffer starts with a null, which tells Windows there is no suggestion.
    name.copy(file.data(), std::min(name.size(), file.size() - 1));
    // When saving, `start` is a file path and is split: "C:/out/a.zip" gives the folder "C:\out"
    // and the name "a.zip". When opening, it is passed whole as the folder.
    const std::wstring folder =
        QDir::toNativeSeparators(saving ? startInfo.absolutePath() : start).toStdWString();
    const std::wstring title = caption.toStdWString();
    const std::wstring filters = windowsFilter(filter);
    // The structure keeps bare pointers into the strings above, so they must live until the dialog
    // has returned.
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = ownerOf(parent);
    dialog.lpstrFilter = filters.c_str();
    dialog.lpstrFile = file.data();
    dialog.nMaxFile = DWORD(file.size());
    dialog.lpstrInitialDir = folder.c_str();
    dialog.lpstrTitle = title.c_str();
    dialog.Flags = OFN_EXPLORER | OFN_NOCHANGEDIR |
                   (saving ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST);
    const BOOL chosen = saving ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
    return chosen ? QDir::fromNativeSeparators(QString::fromWCharArray(file.c_str())) : QString();
}

} // namespace

QString chooseOpenFile(QWidget* parent, const QString& caption, const QString& folder,
                       const QString& filter) {
    return chooseFile(parent, caption, folder, filter, false);
}

QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& path,
                       const QString& filter) {
    return chooseFile(parent, caption, path, filter, true);
}

QString chooseFolder(QWidget* parent, const QString& caption, const QString& folder) {
    IFileOpenDialog* dialog = nullptr;
    // Needs COM initialised on the calling thread. A failure returns the same empty string as a
    // cancelled dialog.
    if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                                IID_PPV_ARGS(&dialog))))
        return {};
    QString chosen;
    DWORD options = 0;
    dialog->GetOptions(&options);
    // Adds to the default options. Limiting the choice to the file system ensures that the chosen
    // item has a path to ask for below.
    dialog->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM);
    dialog->SetTitle(caption.toStdWString().c_str());
    IShellItem* start = nullptr;
    // A start folder that Windows cannot resolve is skipped, and the dialog opens where it would
    // by itself.
    if (!folder.isEmpty() && SUCCEEDED(SHCreateItemFromParsingName(
                                 QDir::toNativeSeparators(folder).toStdWString().c_str(), nullptr,
                                 IID_PPV_ARGS(&start)))) {
        dialog->SetFolder(start);
        start->Release();
    }
    IShellItem* result = nullptr;
    // Show also reports a cancel as a failure, so `chosen` stays empty then.
    if (SUCCEEDED(dialog->Show(ownerOf(parent))) && SUCCEEDED(dialog->GetResult(&result))) {
        wchar_t* path = nullptr;
        if (SUCCEEDED(result->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            chosen = QDir::fromNativeSeparators(QString::fromWCharArray(path));
            // The path was allocated for the caller and has to go back to the COM allocator.
            CoTaskMemFree(path);
        }
        result->Release();
    }
    dialog->Release();
    return chosen;
}
#endif
