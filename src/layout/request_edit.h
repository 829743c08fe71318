#pragma once

// set-record's edit of a DAT file's records by a request, which
// corvane-state's plan applies too, and the reading of the records it edits.

#include <string>
#include <vector>

#include "layout/load_catalog.h"
#include "layout/record_edit.h"
#include "platform/bytes.h"
#include "request/request_file.h"

namespace corvane {

// set-record's edit of the records of `dat` by the request file at
// `request`: its sections parsed (ParseSectionRequest) and applied
// (EditRecords), velkor.dat's data-version header kept ("The data-version
// header of velkor.dat cannot be changed.").
RecordEdit EditByRequest(const TResolvedDat& dat, const Bytes& image, const std::string& request);

// The request's three sections. A caller that edits by one request after
// another keeps one and lends it to each edit, so that the lists' storage
// is made once.
struct RequestSections {
  EntryList match;
  EntryList fields;
  EntryList options;
};

// The same edit on `image` itself, its records selected through `index`
// (EditRecordsInPlace), for a caller that applies one request after another
// to the image it keeps, each request given as its lines, already read and
// split (ParseSectionRequestLines) into `sections`, which are cleared
// first and view the lines' text; after a refusal the image is to be
// discarded.
RecordEdit EditByRequestInPlace(const TResolvedDat& dat, Bytes& image,
                                const std::vector<RequestLine>& request, RecordIndex& index,
                                RequestSections& sections);

// The two steps of EditByRequestInPlace, for a caller that parses a request
// (on another thread, say) before it edits by it: the lines parsed into
// `sections`, cleared first, which then view the lines' text; and the edit
// by sections so parsed. A refusal of the parse comes before any of the
// edit's, as in EditByRequestInPlace.
void ParseRequestSections(const std::vector<RequestLine>& request, RequestSections& sections);
RecordEdit EditParsedRequestInPlace(const TResolvedDat& dat, Bytes& image,
                                    const RequestSections& sections, RecordIndex& index);

// The records of a resolved file as list and set-record read them: the
// configuration image already loaded for velkor.dat, the file read whole
// otherwise, proven to be whole records (FILE + " size does not match " +
// TYPE + ".").
Bytes ReadDataImage(const TResolvedDat& dat, const Bytes& config);

}  // namespace corvane
