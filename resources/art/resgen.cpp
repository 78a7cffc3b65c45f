// Build-time generator of the stub's resources: draws the side pictures (bitmaps 316 to
// 323, 100 x 275) and the pointers (261, the window icon; 381, the directory icon) as
// 256-colour BMP files, and writes resource_data.cpp with them and the dialog templates.
//
//   qvxresgen DIALOGS.DLG OUTPUT_DIR
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Rgb {
  uint8_t r, g, b;
};

// Palette: 0-127 a night-blue to cyan ramp, 128-191 a gold ramp, 192-255 greys.
std::vector<Rgb> make_palette() {
  std::vector<Rgb> pal(256);
  for (int i = 0; i < 128; ++i) {
    double t = i / 127.0;
    pal[i] = {uint8_t(10 + 30 * t), uint8_t(20 + 170 * t), uint8_t(60 + 180 * t)};
  }
  for (int i = 0; i < 64; ++i) {
    double t = i / 63.0;
    pal[128 + i] = {uint8_t(120 + 135 * t), uint8_t(80 + 130 * t), uint8_t(10 + 60 * t)};
  }
  for (int i = 0; i < 64; ++i) {
    auto v = uint8_t(i * 255 / 63);
    pal[192 + i] = {v, v, v};
  }
  return pal;
}

struct Picture {
  int width, height;
  std::vector<uint8_t> px;  // palette indices, row 0 at the top
  uint8_t& at(int x, int y) { return px[size_t(y) * width + x]; }
};

int clampi(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// The Quorvix emblem: a gold ring with a tail, centred at (cx, cy).
void emblem(Picture& p, double cx, double cy, double radius, double thickness) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      double dx = x - cx, dy = y - cy;
      double d = std::sqrt(dx * dx + dy * dy);
      bool ring = std::fabs(d - radius) < thickness;
      // The tail runs from the ring's lower right outwards.
      double tx = dx - dy;
      bool tail = dx > 0 && dy > 0 && std::fabs(dx - dy) < thickness * 1.2 &&
                  d > radius * 0.6 && d < radius * 1.6 && tx > -thickness * 2;
      if (ring || tail) {
        double shade = 0.5 + 0.5 * std::sin((x + y) * 0.15);
        p.at(x, y) = uint8_t(128 + clampi(int(30 + 33 * shade), 0, 63));
      }
    }
}

Picture side_picture(int id) {
  Picture p{100, 275, std::vector<uint8_t>(100 * 275)};
  int page = id - 316;  // 0 to 7: each page has its own sky
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      double wave = 10 * std::sin((x + page * 13) * 0.06 + y * 0.02);
      double t = 1.0 - (y + wave) / p.height;
      p.at(x, y) = uint8_t(clampi(int(t * 110 + page * 2), 0, 127));
    }
  emblem(p, 50, 70, 26, 4);
  // Page marks: one light bar per page along the bottom, the current one gold.
  for (int i = 0; i < 8; ++i)
    for (int y = 250; y < 256; ++y)
      for (int x = 10 + i * 10; x < 17 + i * 10; ++x) p.at(x, y) = i == page ? 180 : 230;
  // A horizon line of light.
  for (int x = 0; x < p.width; ++x) p.at(x, 150 + int(6 * std::sin(x * 0.08 + page))) = 250;
  return p;
}

Picture window_icon() {
  Picture p{32, 32, std::vector<uint8_t>(32 * 32)};
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) p.at(x, y) = uint8_t(clampi(100 - y * 2, 0, 127));
  emblem(p, 15, 15, 9, 2.2);
  return p;
}

Picture folder_icon() {
  Picture p{32, 32, std::vector<uint8_t>(32 * 32, 255)};
  for (int y = 6; y < 28; ++y)
    for (int x = 2; x < 30; ++x) {
      bool tab = y < 10 && x < 14;
      bool body = y >= 10;
      if (!tab && !body) continue;
      bool edge = x == 2 || x == 29 || y == 27 || y == 6 || (y == 10 && x >= 14);
      p.at(x, y) = edge ? 150 : uint8_t(175 + (27 - y) / 3);
    }
  return p;
}

void put16(std::vector<uint8_t>& b, unsigned v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, unsigned v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}

std::vector<uint8_t> bmp(const Picture& p, const std::vector<Rgb>& pal) {
  unsigned row = (unsigned(p.width) + 3) & ~3u;
  unsigned offset = 14 + 40 + 256 * 4;
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  put32(b, offset + row * unsigned(p.height));
  put32(b, 0);
  put32(b, offset);
  put32(b, 40);
  put32(b, unsigned(p.width));
  put32(b, unsigned(p.height));
  put16(b, 1);
  put16(b, 8);
  put32(b, 0);
  put32(b, row * unsigned(p.height));
  put32(b, 2835);
  put32(b, 2835);
  put32(b, 256);
  put32(b, 0);
  for (const Rgb& c : pal) {
    b.push_back(c.b);
    b.push_back(c.g);
    b.push_back(c.r);
    b.push_back(0);
  }
  for (int y = p.height - 1; y >= 0; --y) {  // bottom row first
    for (int x = 0; x < p.width; ++x) b.push_back(p.px[size_t(y) * p.width + x]);
    for (unsigned pad = unsigned(p.width); pad < row; ++pad) b.push_back(0);
  }
  return b;
}

void array(std::ostream& out, const std::string& name, const std::vector<uint8_t>& data) {
  out << "static const unsigned char " << name << "[] = {";
  for (size_t i = 0; i < data.size(); ++i) out << (i % 20 ? "" : "\n") << unsigned(data[i]) << ",";
  out << "};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qvxresgen DIALOGS.DLG... OUTPUT_DIR\n");
    return 2;
  }
  // The template files one after another, as one text.
  std::vector<uint8_t> templates;
  for (int i = 1; i + 1 < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "qvxresgen: cannot read %s\n", argv[i]);
      return 1;
    }
    templates.insert(templates.end(), std::istreambuf_iterator<char>(in), {});
    templates.push_back('\n');
  }
  templates.push_back(0);
  std::string dir = argv[argc - 1];

  std::vector<Rgb> pal = make_palette();
  std::vector<std::pair<unsigned, std::vector<uint8_t>>> images;
  for (unsigned id = 316; id <= 323; ++id) images.emplace_back(id, bmp(side_picture(int(id)), pal));
  images.emplace_back(261, bmp(window_icon(), pal));
  images.emplace_back(381, bmp(folder_icon(), pal));

  std::ostringstream out;
  out << "// Generated by qvxresgen from the dialog templates and its drawings. Do not edit.\n"
         "#include \"resources/resources.h\"\n\n";
  out << "const char qvx_dialog_templates[] = {";
  // The same bytes as a char array (a string literal would be limited in length).
  for (size_t i = 0; i < templates.size(); ++i)
    out << (i % 20 ? "" : "\n") << int(static_cast<char>(templates[i])) << ",";
  out << "};\n";
  for (auto& [id, data] : images) {
    array(out, "image_" + std::to_string(id), data);
    std::ofstream file(dir + "/" + std::to_string(id) + ".bmp", std::ios::binary);
    file.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
  }
  out << "const qvx_image_resource qvx_image_resources[] = {\n";
  for (auto& [id, data] : images)
    out << "  {" << id << ", image_" << id << ", sizeof image_" << id << "},\n";
  out << "};\nconst unsigned qvx_image_resource_count = " << images.size() << ";\n";

  std::string path = dir + "/resource_data.cpp";
  std::ofstream file(path, std::ios::binary);
  file << out.str();
  if (!file) {
    std::fprintf(stderr, "qvxresgen: cannot write %s\n", path.c_str());
    return 1;
  }
  return 0;
}
