// Message content on its two ways out: a 50-message history with five PDF
// and five image attachments converted for a request (on a blocking thread
// of the runtime, where the request builder converts), and a message with
// twenty fetched links rendered as Markdown for its view; and a streamed
// piece of one word joined to a long reply's text (BM_PieceIntoLongReply/KB:n).

#include <benchmark/benchmark.h>
#include <cairo-pdf.h>
#include <cairo.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <unistd.h>
#include <string>
#include <vector>

#include "ai/api/content.h"
#include "lomira_ai_chat/xai/language_model/request_from_message.h"
#include "lomira_ai_chat/xai_chat/content/content_md.h"
#include "lomira_ai_chat/xmodels/message.h"
#include "xruntime/runtime.h"

namespace {

using lomira_ai_chat::xai::language_model::RequestSettings;

// Writes a three-page A4 report, sized in points, with real text on each page so that there is
// something to extract.
void write_pdf(const std::filesystem::path& path) {
  cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
  cairo_t* cr = cairo_create(surface);
  cairo_set_font_size(cr, 11);
  for (int page = 0; page < 3; ++page) {
    for (int line = 0; line < 50; ++line) {
      // Baselines run from 40 to 40 + 15 × 49 = 775, so all 50 lines fit on the 842 point page.
      cairo_move_to(cr, 40, 40 + 15 * line);
      cairo_show_text(cr, "Quarterly figures, revenue and costs by region, line after line of report text.");
    }
    cairo_show_page(cr);
  }
  // The context goes before its surface, and finishing the surface writes out the rest of the
  // document, so the file is complete when the function returns.
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
}

// A page with the things a Markdown conversion has to handle: an escaped title, a style block to
// leave out, headings, inline markup, a relative link and lists. The index makes each title
// different.
std::string page_html(int index) {
  std::string html = "<html><head><meta charset=utf-8><title>Article " + std::to_string(index) +
                     " &amp; notes</title><style>p{}</style></head><body>";
  for (int paragraph = 0; paragraph < 40; ++paragraph) {
    html += "<h2>Section</h2><p>Some <b>text</b> with <a href='/x'>a link</a> and <code>code</code>.</p>"
            "<ul><li>one</li><li>two</li></ul>";
  }
  return html + "</body></html>";
}

void BM_ConvertHistoryWithAttachments(benchmark::State& state) {
  // The process id keeps two runs at the same time from writing to and removing each other's
  // files.
  const auto files = std::filesystem::temp_directory_path() / ("lomira-content-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(files);
  std::string image(200 * 1024, '\x42');
  // Only the eight signature bytes are those of a PNG; the rest is filler. The replacement has the
  // same length, so the file stays at 200 KB.
  image.replace(0, 8, std::string("\x89PNG\r\n\x1a\n", 8));
  std::vector<lomira_ai_chat::xmodels::Message> history;
  for (int id = 1; id <= 50; ++id) {
    lomira_ai_chat::xmodels::Message message{.id = id, .thread_id = 1,
                                             .role = id % 2 == 0 ? ai::api::Role::Assistant : ai::api::Role::User};
    ai::api::Content content(xstd::SharedString("Message text number " + std::to_string(id)));
    // Ids 1, 11, 21, 31 and 41 get a PDF and 3, 13, 23, 33 and 43 an image, five of each. All are
    // odd, so the attachments are on user messages.
    if (id % 10 == 1) {
      const auto path = files / ("report-" + std::to_string(id) + ".pdf");
      write_pdf(path);
      content.add_part_(ai::api::file(path, xstd::SharedString("report"), xfile::FileType::Pdf).into_part());
    } else if (id % 10 == 3) {
      const auto path = files / ("image-" + std::to_string(id) + ".png");
      std::ofstream(path, std::ios::binary) << image;
      content.add_part_(ai::api::file(path, xstd::SharedString("image"), xfile::FileType::Png).into_part());
    }
    message.content = std::move(content);
    history.push_back(std::move(message));
  }
  const ai::api::Model model = ai::api::LanguageModel{.id = "m", .name = "M"};
  // Built once outside the loop, so an iteration measures only the conversion of the contents and
  // not the making of the request.
  const auto stored = lomira_ai_chat::xai::language_model::request_from_messages(history, model, std::nullopt, {});

  xruntime::Runtime runtime(1);
  for (auto _ : state) {
    // The job refers to this promise by reference. Waiting for the result below keeps the promise
    // in scope until the job has set it, and makes the iteration last as long as the conversion.
    std::promise<ai::api::Request> done;
    auto job = runtime.handle().spawn_blocking([&] {
      done.set_value(lomira_ai_chat::xai::language_model::convert_request_contents(stored, files));
    });
    benchmark::DoNotOptimize(done.get_future().get());
  }
  // The conversion is handed this folder in every iteration, so it can go only after the loop.
  std::filesystem::remove_all(files);
}
BENCHMARK(BM_ConvertHistoryWithAttachments)->Unit(benchmark::kMillisecond);

void BM_ContentMdWithTwentyLinks(benchmark::State& state) {
  ai::api::Content content(xstd::SharedString("What do these pages say?"));
  // The HTML is made here and stored in the links, so the loop below measures rendering from
  // content already fetched.
  for (int index = 0; index < 20; ++index) {
    content.add_part_(ai::api::Link{xstd::SharedString("https://example.org/article/" + std::to_string(index)),
                                    xstd::SharedString(page_html(index))}
                          .into_part());
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(lomira_ai_chat::xai_chat::content::content_md(ai::api::Role::User, content));
  }
}
BENCHMARK(BM_ContentMdWithTwentyLinks)->Unit(benchmark::kMicrosecond);

void BM_PieceIntoLongReply(benchmark::State& state) {
  lomira_ai_chat::xmodels::Message message;
  // The argument is in KB: 50 gives a reply of 51,200 bytes before the first piece.
  message.add_content_text_(xstd::SharedString(std::string(static_cast<std::size_t>(state.range(0)) * 1024, 'a')));
  const xstd::SharedString piece(" word");
  for (auto _ : state) {
    // The same message takes every piece, so its text carries over between iterations. At five
    // bytes a piece, 2,000 iterations add 10,000 bytes.
    message.add_content_text_(piece);
    benchmark::DoNotOptimize(message.content);
  }
}
// A fixed count, so the reply grows by a few KB at most while measured.
BENCHMARK(BM_PieceIntoLongReply)->ArgName("KB")->Arg(50)->Arg(200)->Iterations(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
