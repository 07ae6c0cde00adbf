/*
 * Turns one part into a pull stream of start, end and text events by running expat, which pushes
 * events through callbacks, behind a queue of batches. next() walks the current batch; once it is
 * used up, take() trades it for the following one through Reader::next(). The first batch is
 * parsed on the calling thread, later ones on a thread that works ahead. Events hold offsets into
 * their batch's pool, so the pool may move as it grows, and views into it die when the batch goes
 * back for reuse. An error travels inside its batch and ends up in error_.
 */
#include "XmlPart.h"

#include <expat.h>

#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace zksheet::xlsx {

namespace {
constexpr int64_t kChunk = 64 * 1024; // bounds the events of one batch
// The batch being parsed counts too: run() starts one while fewer than two are ready, so the queue
// holds two at most.
constexpr std::size_t kAhead = 2;     // batches parsed ahead of the reader
// The root has depth 1, so 256 open elements pass and the 257th stops the parser.
constexpr int kMaxDepth = 256;

struct ParserDeleter
{
    void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};
} // namespace

void XmlPart::Batch::clear()
{
    events.clear();
    attrs.clear();
    // The buffer is kept across reuse: resize(0) empties the string without releasing it, where
    // QString::clear() would free it.
    pool.reserve(2 * kChunk);
    pool.resize(0);
    error.clear();
    last = false;
}

// Inflates and parses the part, batch by batch: on the caller's thread for
// the first batch, then on a thread of its own that keeps kAhead batches ready.
class XmlPart::Reader
{
public:
    Reader(std::unique_ptr<PartStream> stream, const QString& name)
        : stream_(std::move(stream)), name_(name)
    {
        // Expat returns null when it is out of memory; ok() then tells the XmlPart constructor to
        // drop the reader. The null argument leaves the encoding to the document itself.
        parser_.reset(XML_ParserCreate(nullptr));
        if (!parser_)
            return;
        XML_Parser p = parser_.get();
        // The callbacks get this pointer back through self(), so a Reader must stay at one address
        // while it parses.
        XML_SetUserData(p, this);
        XML_SetElementHandler(p, &start, &end);
        XML_SetCharacterDataHandler(p, &characters);
        XML_SetStartDoctypeDeclHandler(p, &doctype);
        XML_SetEntityDeclHandler(p, &entity);
        XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    }

    ~Reader()
    {
        {
            // The flag is set under the lock: otherwise run() could test it, miss the notification
            // and then sleep on, and the join would hang.
            const std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        // stop_ is looked at between batches, so this may wait for one parseInto() to finish. The
        // stream and parser must outlive that call.
        if (thread_.joinable())
            thread_.join();
    }

    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    bool ok() const { return parser_ != nullptr; }

    // The next batch in order; `spent` (the last one handed out) is reused.
    std::unique_ptr<Batch> next(std::unique_ptr<Batch> spent)
    {
        // No thread exists until the first batch is done, and none is started if that batch ends
        // the part or fails. Starting the thread hands the parsing state over to it, which is why
        // that state needs no lock.
        if (!thread_.joinable()) {
            std::unique_ptr<Batch> b = spent ? std::move(spent) : std::make_unique<Batch>();
            parseInto(*b);
            if (!b->last && b->error.isEmpty())
                thread_ = std::thread([this] { run(); });
            return b;
        }
        std::unique_lock lock(mutex_);
        if (spent)
            spare_.push_back(std::move(spent));
        // After a batch with an error or with last set, run() is over and nothing more arrives, so
        // a further call would wait forever. XmlPart keeps to this: take() checks last and next()
        // checks ok().
        changed_.wait(lock, [this] { return !ready_.empty(); });
        std::unique_ptr<Batch> b = std::move(ready_.front());
        ready_.pop_front();
        lock.unlock();
        // Taking a batch made room in ready_, which run() may be waiting for.
        changed_.notify_all();
        return b;
    }

private:
    void run()
    {
        for (;;) {
            std::unique_ptr<Batch> b;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stop_ || ready_.size() < kAhead; });
                if (stop_)
                    return;
                if (!spare_.empty()) {
                    b = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            if (!b)
                b = std::make_unique<Batch>();
            // Parsed without the lock, so the reader can take ready batches and return spent ones
            // meanwhile.
            parseInto(*b);
            // The final or failed batch is still queued, since it is how the reader learns of the
            // end or the error.
            const bool done = b->last || !b->error.isEmpty();
            {
                const std::lock_guard lock(mutex_);
                ready_.push_back(std::move(b));
            }
            changed_.notify_all();
            if (done)
                return;
        }
    }

    // Parses chunks into `b` until it holds an event, the part ends or fails.
    void parseInto(Batch& b)
    {
        b.clear();
        // The callbacks have no other way to know which batch to fill; the pointer is valid only
        // inside this call.
        filling_ = &b;
        XML_Parser p = parser_.get();
        // One chunk may complete no token, for example when it lies inside a long comment, so
        // chunks are fed until something comes out.
        while (b.events.empty() && b.error.isEmpty() && !b.last) {
            const QByteArray chunk = stream_->read(kChunk);
            // This test must come before the one for the end: read() returns an empty chunk for
            // both, and a failed read would pass for a finished part.
            if (!stream_->error().isEmpty()) {
                b.error = stream_->error();
                break;
            }
            // The end shows as an empty read, which is passed on as the final call so that expat
            // can check that the document is complete.
            const bool final = chunk.isEmpty();
            if (XML_Parse(p, chunk.constData(), int(chunk.size()), final ? XML_TRUE : XML_FALSE) ==
                XML_STATUS_ERROR) {
                if (!b.error.isEmpty())
                    break; // stopped by a callback, which said why
                // With "<a><b/>" the input runs out while the root is open, which gets the plainer
                // message. Other errors get a position; expat counts columns from 0, hence the +
                // 1.
                if (final && !rootClosed_)
                    b.error = QStringLiteral("%1: the XML ends too early").arg(name_);
                else
                    b.error = QStringLiteral("%1: bad XML at line %2, column %3: %4")
                                  .arg(name_)
                                  .arg(XML_GetCurrentLineNumber(p))
                                  .arg(XML_GetCurrentColumnNumber(p) + 1)
                                  .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(p))));
                break;
            }
            b.last = final;
        }
        filling_ = nullptr;
    }

    // Appends UTF-8 to the pool; its offset there, and its length in *outLen.
    qsizetype pooled(const char* utf8, qsizetype len, qsizetype* outLen)
    {
        QString& pool = filling_->pool;
        const qsizetype off = pool.size();
        // Markup and numbers are ASCII: widen those without the general decoder.
        pool.resize(off + len);
        // The pointer is taken after the resize, which may have moved the buffer.
        char16_t* out = reinterpret_cast<char16_t*>(pool.data()) + off;
        qsizetype i = 0;
        for (; i < len; ++i) {
            const auto c = static_cast<unsigned char>(utf8[i]);
            if (c >= 0x80)
                break;
            out[i] = c;
        }
        // The loop stopped at the first byte of a character, so the rest decodes on its own.
        // "Größe" has 7 bytes: "Gr" is widened, the pool is cut back to off + 2, and the other 5
        // bytes become 3 units, making a length of 5.
        if (i < len) {
            pool.resize(off + i);
            pool.append(QString::fromUtf8(utf8 + i, len - i));
        }
        *outLen = pool.size() - off;
        return off;
    }

    static Reader& self(void* data) { return *static_cast<Reader*>(data); }

    static void stop(Reader& r, const QString& why)
    {
        // The first reason stays. Expat may still deliver a callback after the stop, such as the
        // end of an empty element, so filling_ has to remain usable.
        if (r.filling_->error.isEmpty())
            r.filling_->error = why;
        XML_StopParser(r.parser_.get(), XML_FALSE);
    }

    // The local name, and whether a prefix came before it. Namespaces are
    // not resolved: the readers go by local names, and an attribute is in a
    // namespace exactly when it has a prefix.
    static const char* localName(const char* name, bool* qualified)
    {
        const char* colon = std::strchr(name, ':');
        *qualified = colon != nullptr;
        return colon ? colon + 1 : name;
    }

    // xmlns and xmlns:p declare namespaces; they are not attributes.
    static bool declaresNamespace(const char* name)
    {
        // Reading name[5] is within the string because the first five characters matched. A name
        // like "xmlnsx" remains an ordinary attribute.
        return std::strncmp(name, "xmlns", 5) == 0 && (name[5] == '\0' || name[5] == ':');
    }

    static void start(void* data, const XML_Char* name, const XML_Char** atts)
    {
        Reader& r = self(data);
        if (++r.depth_ > kMaxDepth)
            return stop(
                r,
                QStringLiteral("%1: elements nested deeper than %2").arg(r.name_).arg(kMaxDepth));
        Batch& b = *r.filling_;
        Event e;
        e.type = Token::StartElement;
        e.depth = r.depth_;
        bool qualified = false;
        const char* local = localName(name, &qualified);
        e.nameOff = r.pooled(local, qsizetype(std::strlen(local)), &e.nameLen);
        e.attrBegin = int(b.attrs.size());
        // Expat passes names and values in turn, closed by a null pointer. The kept ones form the
        // range attrBegin to attrEnd, end excluded, in the batch's attrs.
        for (const XML_Char** a = atts; a[0] && a[1]; a += 2) {
            if (declaresNamespace(a[0]))
                continue;
            AttrSpan span{};
            const char* an = localName(a[0], &span.qualified);
            span.nameOff = r.pooled(an, qsizetype(std::strlen(an)), &span.nameLen);
            span.valueOff = r.pooled(a[1], qsizetype(std::strlen(a[1])), &span.valueLen);
            b.attrs.push_back(span);
        }
        e.attrEnd = int(b.attrs.size());
        b.events.push_back(e);
    }

    static void end(void* data, const XML_Char* name)
    {
        Reader& r = self(data);
        Event e;
        e.type = Token::EndElement;
        // An end event carries the depth outside its element: the root starts at 1 and ends at 0.
        // The loops that look for an element's end depend on this.
        e.depth = --r.depth_;
        bool qualified = false;
        const char* local = localName(name, &qualified);
        e.nameOff = r.pooled(local, qsizetype(std::strlen(local)), &e.nameLen);
        r.filling_->events.push_back(e);
        if (r.depth_ == 0)
            r.rootClosed_ = true;
    }

    static void characters(void* data, const XML_Char* s, int len)
    {
        Reader& r = self(data);
        Batch& b = *r.filling_;
        qsizetype n = 0;
        const qsizetype off = r.pooled(s, len, &n);
        // expat splits text at line ends and references: join what is adjacent.
        if (!b.events.empty() && b.events.back().type == Token::Characters &&
            b.events.back().textOff + b.events.back().textLen == off) {
            // "a&amp;b" arrives in three calls but lies in one run in the pool, so it becomes one
            // event of length 3. Text that crosses a batch border is not joined, so readers must
            // be ready for several Characters tokens in a row.
            b.events.back().textLen += n;
            return;
        }
        Event e;
        e.type = Token::Characters;
        e.depth = r.depth_;
        e.textOff = off;
        e.textLen = n;
        b.events.push_back(e);
    }

    static void doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        Reader& r = self(data);
        stop(
            r,
            QStringLiteral("%1: document type declarations and entities are refused").arg(r.name_));
    }

    static void entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                       const XML_Char*, const XML_Char*, const XML_Char*)
    {
        doctype(data, nullptr, nullptr, nullptr, 0);
    }

    // Parsing state: the caller's thread until the first batch is handed
    // out, then the read-ahead thread's alone.
    std::unique_ptr<PartStream> stream_;
    std::unique_ptr<XML_ParserStruct, ParserDeleter> parser_;
    QString name_;
    Batch* filling_ = nullptr;
    int depth_ = 0;
    bool rootClosed_ = false;

    // Hand-over between the threads.
    std::mutex mutex_;
    // Serves both directions, a batch being ready and room in the queue, as well as stopping;
    // mutex_ guards ready_, spare_ and stop_.
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> ready_;
    // Batches the reader has finished with, kept for their buffers.
    std::vector<std::unique_ptr<Batch>> spare_;
    bool stop_ = false;
    std::thread thread_;
};

XmlPart::XmlPart(ZipPackage& package, const QString& partName)
{
    std::unique_ptr<PartStream> stream = package.openPart(partName, &error_);
    if (!stream)
        return;
    reader_ = std::make_unique<Reader>(std::move(stream), partName);
    if (!reader_->ok()) {
        reader_.reset();
        fail(QStringLiteral("%1: out of memory").arg(partName));
    }
}

// Defined here because Reader is an incomplete type in the header, and unique_ptr needs the whole
// type to delete it.
XmlPart::~XmlPart() = default;

// Keeps the first error. A caller may use it as well to end the reading with a reason of its own,
// as next() returns false from then on.
void XmlPart::fail(const QString& why)
{
    if (error_.isEmpty())
        error_ = why;
}

// i counts from 0 to attributeCount() - 1 and is not checked.
XmlPart::Attribute XmlPart::attribute(int i) const
{
    const AttrSpan& a = batch_->attrs[size_t(current_.attrBegin + i)];
    return {view(a.nameOff, a.nameLen), view(a.valueOff, a.valueLen), a.qualified};
}

bool XmlPart::take()
{
    for (;;) {
        if (batch_ && batch_->last)
            return false;
        // Handing the old batch back lets its pool be overwritten, which is what ends the life of
        // earlier views.
        batch_ = reader_->next(std::move(batch_));
        nextEvent_ = 0;
        if (!batch_->error.isEmpty()) {
            fail(batch_->error);
            return false;
        }
        if (!batch_->events.empty())
            return true;
    }
}

bool XmlPart::next()
{
    if (!ok() || !reader_)
        return false;
    if ((!batch_ || nextEvent_ >= batch_->events.size()) && !take()) {
        // Leaves token() at None, so a loop that looks at the token after the end does not see the
        // last event again.
        current_ = Event{};
        return false;
    }
    current_ = batch_->events[nextEvent_++];
    return true;
}

// An attribute with a prefix is passed over: in <sheet r:id="rId1">, attr("id") finds nothing and
// qualifiedAttr("id") gives rId1.
QStringView XmlPart::attr(QLatin1StringView local) const
{
    for (int i = current_.attrBegin; i < current_.attrEnd; ++i) {
        const AttrSpan& a = batch_->attrs[size_t(i)];
        if (!a.qualified && same(view(a.nameOff, a.nameLen), local))
            return view(a.valueOff, a.valueLen);
    }
    return {};
}

QStringView XmlPart::qualifiedAttr(QLatin1StringView local) const
{
    for (int i = current_.attrBegin; i < current_.attrEnd; ++i) {
        const AttrSpan& a = batch_->attrs[size_t(i)];
        if (a.qualified && same(view(a.nameOff, a.nameLen), local))
            return view(a.valueOff, a.valueLen);
    }
    return {};
}

QString XmlPart::elementText()
{
    QString out;
    appendElementText(out);
    return out;
}

void XmlPart::appendElementText(QString& out)
{
    // With a start at depth 3, a direct child's end reports 3 and the element's own end reports 2,
    // which stops the loop. If the part fails first, the text gathered so far stays in out and
    // ok() tells the difference.
    const int d = depth();
    while (next()) {
        if (token() == Token::Characters)
            out += text();
        else if (isEnd() && depth() == d - 1)
            break;
    }
}

// Stops on the element's own end token, so the next call to next() gives what follows the element.
void XmlPart::skipElement()
{
    const int d = depth();
    while (next())
        if (isEnd() && depth() == d - 1)
            break;
}

} // namespace zksheet::xlsx
