/*
 * Parses a manifest's text into header fields and a list of packages, stopping at the first
 * problem and reporting it in `error` as "line N: message". A first pass drops blank and '#' lines
 * and joins each '+' continuation onto the line before it, keeping that line's number. A second
 * pass reads each line by its current section: header keys fill fixed slots of `out.fields`, and
 * package keys fill the newest package. Rules about the manifest as a whole are checked last, and
 * header_fields then lays out the result for the setup header.
 */
#include "tools/qvxpack/manifest.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "tools/qvxpack/payload_writer.h"

namespace qvxpack {

namespace {

// Strips spaces, tabs and carriage returns (the last from CRLF files); text made only of these
// becomes "".
std::string trim(const std::string& text) {
  std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Always returns false, so a check can end with `return fail(...)`.
bool fail(std::string& error, int line, const std::string& message) {
  error = "line " + std::to_string(line) + ": " + message;
  return false;
}

// Leaves `flag` unchanged when the word is not recognised.
bool parse_flag(const std::string& value, bool& flag) {
  if (value == "yes" || value == "true" || value == "1") {
    flag = true;
  } else if (value == "no" || value == "false" || value == "0") {
    flag = false;
  } else {
    return false;
  }
  return true;
}

// "HOST [=> PREFIX]": the prefix becomes a clean relative archive path.
bool parse_source(const std::string& value, const std::string& base_dir, bool directories,
                  int line, manifest_source& source, std::string& error) {
  // Without "=>", arrow is npos, so the whole value is the host and the prefix stays empty; "data
  // => app/bin/" gives host "data" and prefix "app\bin".
  std::size_t arrow = value.find("=>");
  std::string host = trim(value.substr(0, arrow));
  std::string prefix = arrow == std::string::npos ? "" : trim(value.substr(arrow + 2));
  if (host.empty()) return fail(error, line, "a source needs a host directory");
  std::replace(prefix.begin(), prefix.end(), '/', '\\');
  while (!prefix.empty() && prefix.back() == '\\') prefix.pop_back();
  // A leading backslash or any colon marks a rooted or drive path.
  if (!prefix.empty() && (prefix.front() == '\\' || prefix.find(':') != std::string::npos))
    return fail(error, line, "the archive prefix \"" + prefix + "\" must be a relative path");
  // Doubled separators ("a//b" becomes "a\\\\b") leave an empty part; an empty prefix has no parts
  // and passes.
  std::stringstream parts(prefix);
  for (std::string part; std::getline(parts, part, '\\');)
    if (part.empty() || part == "." || part == "..")
      return fail(error, line, "the archive prefix \"" + prefix + "\" has an empty, . or .. part");
  std::filesystem::path path(host);
  // A relative host directory is resolved against base_dir; whether it exists is not checked here.
  source.host_dir = path.is_absolute() ? host : (std::filesystem::path(base_dir) / path).string();
  source.prefix = prefix;
  source.directories = directories;
  source.line = line;
  return true;
}

bool check_field_text(const std::string& key, const std::string& value, int line,
                      std::string& error) {
  if (value.find_first_of("-~") != std::string::npos)
    return fail(error, line, key + " contains '-' or '~', which end a setup header field");
  return true;
}

}  // namespace

bool parse_manifest(const std::string& text, const std::string& base_dir, manifest& out,
                    std::string& error) {
  // Resets out first, but a failed parse still leaves whatever was filled before the error.
  out = {};
  out.fields.assign(header_key_count, "");
  // These defaults sit in slots whose field_line stays 0, so the manifest may still set them once.
  out.fields[11] = "100";
  out.fields[12] = "275";
  std::vector<int> field_line(header_key_count, 0);
  enum { none, header, package } section = none;

  // A line that starts with '+' continues the value of the line before it.
  std::vector<std::pair<int, std::string>> lines;
  std::istringstream in(text);
  int number = 0;
  for (std::string raw; std::getline(in, raw);) {
    ++number;
    std::string line = trim(raw);
    // Only a line that starts with '#' is a comment; a '#' later in a line stays in the value.
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '+') {
      // A section line has no '=' and cannot be continued. The text is appended with no separator,
      // so "files = a" followed by "+ b" gives "files = ab".
      if (lines.empty() || lines.back().second.find('=') == std::string::npos) {
        error = "line " + std::to_string(number) + ": a '+' line continues a key = value line";
        return false;
      }
      lines.back().second += trim(line.substr(1));
    } else {
      lines.push_back({number, line});
    }
  }

  for (const auto& [line, content] : lines) {
    // Never empty, because blank lines were dropped in the first pass.
    if (content.front() == '[') {
      if (content == "[header]") {
        // Any earlier section, including a [package], makes a later [header] an error.
        if (section != none) return fail(error, line, "[header] must come first, and once");
        section = header;
      } else if (content == "[package]") {
        section = package;
        out.packages.emplace_back();
        out.packages.back().line = line;
      } else {
        return fail(error, line, "unknown section " + content + " (use [header] or [package])");
      }
      continue;
    }
    std::size_t equals = content.find('=');
    if (equals == std::string::npos) return fail(error, line, "expected key = value");
    std::string key = trim(content.substr(0, equals));
    std::string value = trim(content.substr(equals + 1));
    if (section == header) {
      const char* const* found = std::find_if(std::begin(header_keys), std::end(header_keys),
                                              [&](const char* k) { return key == k; });
      if (found == std::end(header_keys)) return fail(error, line, "unknown header key " + key);
      int index = int(found - std::begin(header_keys));
      // Header keys may appear only once, while package keys name, solid and level simply take
      // their last value and sources accumulate.
      if (field_line[index] != 0) return fail(error, line, key + " is given twice");
      if (!check_field_text(key, value, line, error)) return false;
      if (index == 3 && value.size() > 3)
        return fail(error, line, "drive_root has at most 3 characters (like C:\\)");
      // Digits only, with no length limit.
      if ((index == 11 || index == 12) &&
          (value.empty() || value.find_first_not_of("0123456789") != std::string::npos))
        return fail(error, line, key + " must be a number");
      field_line[index] = line;
      out.fields[index] = value;
    } else if (section == package) {
      manifest_package& p = out.packages.back();
      if (key == "name") {
        if (!check_field_text("the package name", value, line, error)) return false;
        p.name = value;
      } else if (key == "solid") {
        if (!parse_flag(value, p.solid)) return fail(error, line, "solid is yes or no");
      } else if (key == "level") {
        if (value.size() != 1 || value[0] < '1' || value[0] > '5')
          return fail(error, line, "level is 1 (fastest) to 5 (smallest)");
        p.level = value[0] - '0';
      } else if (key == "tree" || key == "files") {
        manifest_source source;
        // "tree" sources set directories to true and "files" sources set it to false.
        if (!parse_source(value, base_dir, key == "tree", line, source, error)) return false;
        p.sources.push_back(source);
      } else {
        return fail(error, line, "unknown package key " + key);
      }
    } else {
      return fail(error, line, "a key before any [header] or [package] section");
    }
  }

  // The keys at indexes 0 and 2 are the only header keys that must be given.
  for (int index : {0, 2}) {
    if (field_line[index] == 0) {
      error = std::string("the header needs ") + header_keys[index];
      return false;
    }
  }
  if (out.packages.empty()) {
    error = "the manifest has no [package]";
    return false;
  }
  if (int(out.packages.size()) > max_packages) {
    error = "the installer holds at most " + std::to_string(max_packages) + " packages, the manifest has " +
            std::to_string(out.packages.size());
    return false;
  }
  for (std::size_t i = 0; i < out.packages.size(); ++i) {
    const manifest_package& p = out.packages[i];
    if (p.sources.empty()) return fail(error, p.line, "the package has no tree or files source");
    if (i == 0 && p.solid)
      return fail(error, p.line,
                  "package 0 cannot be solid: the installer unpacks single files from it without "
                  "decoding the entries before them");
  }
  return true;
}

// The fixed fields are followed by the package count and then each package name, in manifest
// order.
std::vector<std::string> header_fields(const manifest& m) {
  std::vector<std::string> fields = m.fields;
  fields.push_back(std::to_string(m.packages.size()));
  for (const manifest_package& p : m.packages) fields.push_back(p.name);
  return fields;
}

}  // namespace qvxpack
