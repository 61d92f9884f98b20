// Runs the user's text editor (the editor command of the status record) on a file.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "hi.h"
#include "zem/dos.h"
#include "zem/proc.h"

namespace {

bool has_directory(const std::string& s) { return s.find_first_of("\\:/") != std::string::npos; }

// The extension of the editor command's name part, as written: what follows
// the name's last dot ("ED.V2.bat" is a batch file).
std::string extension_of(const std::string& command) {
  size_t name = command.find_last_of("\\:/");
  name = name == std::string::npos ? 0 : name + 1;
  size_t dot = command.rfind('.');
  return dot == std::string::npos || dot < name ? std::string() : command.substr(dot + 1);
}

// A program named without a directory is looked for along the DOS PATH.
std::string search_path(const std::string& program) {
  if (has_directory(program)) return program;
  if (dos::is_regular_file(program.c_str())) return program;
  std::string path = dos::getenv("PATH");
  size_t pos = 0;
  while (pos <= path.size()) {
    size_t end = path.find(';', pos);
    std::string dir = path.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
    if (!dir.empty()) {
      if (dir.back() != '\\') dir += '\\';
      for (const char* ext : {"", ".COM", ".EXE"}) {
        std::string candidate = dir + program + ext;
        if (dos::is_regular_file(candidate.c_str())) return candidate;
      }
    }
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return program;
}

// The editor is a host program and sees names as they are stored: an existing
// file is handed over in its stored spelling, a new one in upper case, the
// spelling DOS gives the files it makes.
std::string stored_name(const char* file) {
  std::string name = file;
  if (name.find_first_of("\\:/") != std::string::npos) return name;
  dos::find_data fd;
  if (dos::findfirst(file, &fd, 0) == 0) return fd.name;
  for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

}  // namespace

void spawn_editor(const char* file) {
  std::string cwd = dos::getcwd();
  size_t colon = cwd.find(':');
  std::string back = colon == std::string::npos ? cwd : cwd.substr(colon + 1);
  if (back.empty() || back[0] != '\\') back = "\\" + back;

  std::string editor = editor_string;
  _cursoron(get_display_mode() == 7 ? 0 : 1);
  kit::clear_terminal();
  if (!editor.empty()) {
    std::string ext = extension_of(editor);
    std::string name = stored_name(file);
    // The file name is always a word of its own, never part of a command line.
    if (ext == "bat" || ext == "com")
      dos::run_batch(editor, {name});
    else
      dos::spawn(search_path(editor), {editor, name});
  }
  qioinit(0);
  kit::touchwin(kit::stdscr());
  kit::wrefresh(kit::stdscr());
  _cursoroff();
  if (editor.empty()) display_error(&text_not_setup);
  dos::chdir(back.c_str());
}
