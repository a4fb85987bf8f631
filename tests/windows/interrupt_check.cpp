// Stops quorvel-cli.exe in the middle of a long conversion with the console's control
// events and checks what is left: the old target with its old bytes and no temporary file,
// or, when the event came after the move, the whole new file; never a part.
// interrupt_check QUORVEL_CLI_EXE WORK_FOLDER
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace {

int failures = 0;
std::string cli, work;

void fail(const std::string& what) {
    ++failures;
    std::printf("FAILED: %s\n", what.c_str());
    std::fflush(stdout);
}

std::string path(const std::string& name) { return work + "\\" + name; }

std::string read_bytes(const std::string& name) {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void write_bytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> folder_names() {
    std::set<std::string> names;
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path("*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::string name = found.cFileName;
        if (name != "." && name != "..") names.insert(name);
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return names;
}

bool temporary_exists() {
    WIN32_FIND_DATAA found;
    HANDLE search = FindFirstFileA(path(".out.xml.*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return false;
    FindClose(search);
    return true;
}

// A services.xml of transponders * 8 channels, about 700 bytes per transponder.
void write_services(const std::string& name, int transponders) {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<zapit>\n"
           "\t<sat name=\"Example Sat\" diseqc=\"1\" position=\"192\">\n";
    char line[200];
    for (int t = 0; t < transponders; ++t) {
        std::snprintf(line, sizeof line,
                      "\t\t<transponder id=\"%04x\" onid=\"0001\" frequency=\"%d\" inversion=\"0\" "
                      "symbol_rate=\"27500\" fec_inner=\"5\" polarization=\"%d\">\n",
                      t & 0xFFFF, 10700 + t % 2000, t % 2);
        out << line;
        for (int c = 0; c < 8; ++c) {
            std::snprintf(line, sizeof line, "\t\t\t<channel service_id=\"%04x\" name=\"Channel %d\" service_type=\"01\"/>\n",
                          (t * 8 + c) & 0xFFFF, t * 8 + c);
            out << line;
        }
        out << "\t\t</transponder>\n";
    }
    out << "\t</sat>\n</zapit>\n";
}

// Everything but the inputs and the target is a failure, removed so that the next run
// starts clean.
void remove_leftovers(const std::string& what) {
    for (const std::string& file : folder_names()) {
        if (file == "long.xml" || file == "short.xml" || file == "out.xml") continue;
        fail(what + ": left behind: " + file);
        DeleteFileA(path(file).c_str());
    }
}

// Ignores the Ctrl+C this program sends to its own console, so only the child ends.
BOOL WINAPI stay(DWORD event) { return event == CTRL_C_EVENT; }

constexpr DWORD no_event = 0xFFFFFFFF;

struct Run {
    bool started = false;
    bool temporary_seen = false;
    bool event_sent = false;
    DWORD send_error = 0;
    bool end_reported = true;  // false: no exit code to check
    DWORD exit_code = 0;
    DWORD written_ms = 0;  // from the temporary's appearance to the end
};

bool wine_missed_the_end = false;
int ends_not_reported = 0;

// The child's end. Wine now and then never reports the end of a process that ended itself
// from its console control thread (seen under load, about once in a hundred events): its
// handle stays unsignalled although its unix process is gone. When the work is over by
// then (no temporary file is left: the handler has run, or the conversion finished), the
// run counts as ended with its exit code unknown; a handler that hung before removing the
// temporary still fails.
bool wait_for_end(const PROCESS_INFORMATION& child) {
    wine_missed_the_end = false;
    if (WaitForSingleObject(child.hProcess, 15000) == WAIT_OBJECT_0) return true;
    if (temporary_exists()) return WaitForSingleObject(child.hProcess, 45000) == WAIT_OBJECT_0;
    std::printf("no temporary file is left, but the child's end is not reported: counted as ended\n");
    wine_missed_the_end = true;
    ++ends_not_reported;
    TerminateProcess(child.hProcess, 99);
    return true;
}

// Converts input onto out.xml; once its temporary file is there, waits delay_ms and sends
// the event, if any: Ctrl+C to the whole console, Ctrl+Break to the child's process group.
Run run_and_stop(const std::string& input, DWORD event, DWORD delay_ms) {
    Run run;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child{};
    std::string command = "\"" + cli + "\" services --to old \"" + path(input) + "\" \"" + path("out.xml") + "\"";
    // Ctrl+C reaches no process of a new group, unless it asks for it.
    const DWORD flags = event == CTRL_BREAK_EVENT ? CREATE_NEW_PROCESS_GROUP : 0;
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, flags, nullptr, nullptr, &startup, &child)) {
        fail("cannot start " + cli);
        return run;
    }
    run.started = true;
    const DWORD start = GetTickCount();
    while (!(run.temporary_seen = temporary_exists()) && GetTickCount() - start < 30000 &&
           WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT)
        Sleep(1);
    const DWORD seen = GetTickCount();
    if (run.temporary_seen && event != no_event) {
        if (delay_ms) Sleep(delay_ms);
        run.event_sent = GenerateConsoleCtrlEvent(event, event == CTRL_BREAK_EVENT ? child.dwProcessId : 0) != 0;
        if (!run.event_sent) run.send_error = GetLastError();
    }
    if (event != no_event && !run.event_sent && WaitForSingleObject(child.hProcess, 0) == WAIT_TIMEOUT)
        TerminateProcess(child.hProcess, 99);
    if (!wait_for_end(child)) {
        fail("quorvel-cli.exe did not end after the event");
        TerminateProcess(child.hProcess, 99);
        WaitForSingleObject(child.hProcess, 5000);
    }
    run.written_ms = GetTickCount() - seen;
    run.end_reported = !wine_missed_the_end;
    if (run.end_reported) GetExitCodeProcess(child.hProcess, &run.exit_code);
    CloseHandle(child.hProcess);
    CloseHandle(child.hThread);
    return run;
}

// A conversion stopped while it writes: it ends as Ctrl+C ends a program, and the folder
// holds what it held before, byte for byte.
void stopped_while_writing(const char* name, DWORD event) {
    const std::string old_target = "the old target\r\n";
    write_bytes("out.xml", old_target);
    const Run run = run_and_stop("long.xml", event, 0);
    if (!run.started) return;
    if (!run.temporary_seen) return fail(std::string(name) + ": no temporary file appeared beside the target");
    if (!run.event_sent) {
        // Not every system sends every event: Wine 8 sends Ctrl+C only.
        std::printf("%s: this system does not send it (error %lu); not checked\n", name, run.send_error);
        for (const std::string& file : folder_names())
            if (file != "long.xml" && file != "short.xml") DeleteFileA(path(file).c_str());
        return;
    }
    const bool kept = read_bytes("out.xml") == old_target;
    if (run.end_reported && run.exit_code != STATUS_CONTROL_C_EXIT)
        fail(std::string(name) + ": exit code " + std::to_string(run.exit_code) + ", expected 0xC000013A" +
             (run.exit_code == 0 && !kept ? " (the conversion finished first: the input is too short here)" : ""));
    remove_leftovers(name);
    if (!kept) return fail(std::string(name) + ": the target lost its old bytes");
    std::printf("%s: stopped, the old target kept\n", name);
}

// Ctrl+C at moments spread over a whole conversion, the move over the target among them:
// each run leaves the old target or the whole new one, and never a temporary file.
void stopped_at_any_moment() {
    const std::string old_target = "the old target\r\n";
    write_bytes("out.xml", old_target);
    const Run reference = run_and_stop("short.xml", no_event, 0);
    const DWORD duration = reference.written_ms;
    const std::string converted = read_bytes("out.xml");
    if (reference.exit_code != 0 || converted == old_target) return fail("the uninterrupted conversion failed");

    int kept_old = 0, replaced = 0;
    const int runs = 24;
    for (int i = 0; i < runs; ++i) {
        write_bytes("out.xml", old_target);
        const DWORD delay = duration * i / runs;
        const Run run = run_and_stop("short.xml", CTRL_C_EVENT, delay);
        const std::string what = "Ctrl+C " + std::to_string(delay) + " ms after the temporary appeared";
        if (!run.temporary_seen || !run.event_sent) return fail(what + ": not sent");
        if (run.end_reported && run.exit_code != 0 && run.exit_code != STATUS_CONTROL_C_EXIT)
            fail(what + ": exit code " + std::to_string(run.exit_code));
        const std::string target = read_bytes("out.xml");
        if (target == old_target) ++kept_old;
        else if (target == converted) ++replaced;
        else fail(what + ": the target is neither the old file nor the new one (" + std::to_string(target.size()) +
                  " bytes)");
        remove_leftovers(what);
    }
    std::printf("Ctrl+C at %d moments over %lu ms: %d kept the old target, %d found the new one whole\n", runs,
                static_cast<unsigned long>(duration), kept_old, replaced);
    if (kept_old == 0) fail("no run was stopped before the move: the moments missed the conversion");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::printf("usage: interrupt_check QUORVEL_CLI_EXE WORK_FOLDER\n");
        return 2;
    }
    cli = argv[1];
    work = argv[2];
    CreateDirectoryA(work.c_str(), nullptr);
    for (const std::string& file : folder_names()) DeleteFileA(path(file).c_str());

    // A console of its own: its events reach this program and its child, nothing that
    // started the test.
    FreeConsole();
    if (!AllocConsole()) {
        std::printf("FAILED: no console of its own (error %lu)\n", GetLastError());
        return 1;
    }
    SetConsoleCtrlHandler(stay, TRUE);

    // About 80 MB, which takes a conversion long enough to be caught while it writes; and
    // 4 MB, short enough to be stopped at every moment of it.
    write_services("long.xml", 120000);
    write_services("short.xml", 6000);

    stopped_while_writing("Ctrl+C", CTRL_C_EVENT);
    stopped_while_writing("Ctrl+Break", CTRL_BREAK_EVENT);
    stopped_at_any_moment();

    if (ends_not_reported) std::printf("%d end(s) not reported by the system\n", ends_not_reported);
    std::printf("%s: %d failure(s)\n", failures ? "FAILED" : "passed", failures);
    return failures ? 1 : 0;
}
