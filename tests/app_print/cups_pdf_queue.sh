#!/bin/sh
# A private CUPS scheduler with one cups-pdf queue, for the print-path test.
#   cups_pdf_queue.sh start DIR   starts it in DIR (an empty folder) and prints
#                                 "socket=<path>" and "out=<folder cups-pdf writes to>"
#   cups_pdf_queue.sh stop DIR    stops it again
# The system's own scheduler and its queues are not touched: clients reach
# this one only through CUPS_SERVER=<socket>.
set -eu

cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start|stop DIR" >&2; exit 2; }
queue=zkpdf

case "$cmd" in
stop)
    if [ -f "$dir/cupsd.pid" ]; then
        pid=$(cat "$dir/cupsd.pid")
        kill "$pid" 2>/dev/null || true
        i=0
        while kill -0 "$pid" 2>/dev/null && [ $i -lt 50 ]; do sleep 0.1; i=$((i + 1)); done
        kill -9 "$pid" 2>/dev/null || true
        rm -f "$dir/cupsd.pid"
    fi
    exit 0
    ;;
start) ;;
*) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac

[ "$(id -u)" -eq 0 ] || { echo "needs root: cups-pdf runs as root under cupsd" >&2; exit 3; }
for tool in cupsd lpadmin lpstat; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed" >&2; exit 3; }
done
[ -x /usr/lib/cups/backend/cups-pdf ] || { echo "the cups-pdf backend is not installed" >&2; exit 3; }
ppd=/usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd
[ -f "$ppd" ] || ppd=$(ls /usr/share/ppd/cups-pdf/*.ppd 2>/dev/null | head -n 1)
[ -n "$ppd" ] && [ -f "$ppd" ] || { echo "no cups-pdf PPD found" >&2; exit 3; }

mkdir -p "$dir/etc/ppd" "$dir/spool/tmp" "$dir/cache" "$dir/state/certs" "$dir/log"
chmod 755 "$dir" "$dir/etc" "$dir/spool" "$dir/cache" "$dir/state"
chmod 1777 "$dir/spool/tmp"
sock="$dir/cups.sock"

cat > "$dir/etc/cupsd.conf" <<CONF
Listen $sock
LogLevel warn
Browsing No
WebInterface No
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
CONF

cat > "$dir/etc/cups-files.conf" <<CONF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
ServerBin /usr/lib/cups
DataDir /usr/share/cups
ErrorLog $dir/log/error_log
AccessLog $dir/log/access_log
PageLog $dir/log/page_log
SystemGroup root
Sandboxing Relaxed
FileDevice No
CONF

setsid cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
    >"$dir/log/cupsd.out" 2>&1 </dev/null &
echo $! > "$dir/cupsd.pid"

i=0
until [ -S "$sock" ] && lpstat -h "$sock" -r 2>/dev/null | grep -q "is running"; do
    i=$((i + 1))
    if [ $i -gt 100 ] || ! kill -0 "$(cat "$dir/cupsd.pid")" 2>/dev/null; then
        echo "cupsd did not start:" >&2
        cat "$dir/log/cupsd.out" "$dir/log/error_log" 2>/dev/null >&2 || true
        "$0" stop "$dir"
        exit 1
    fi
    sleep 0.1
done

if ! lpadmin -h "$sock" -p "$queue" -E -v cups-pdf:/ -m lsb/usr/cups-pdf/CUPS-PDF_opt.ppd 2>/dev/null; then
    lpadmin -h "$sock" -p "$queue" -E -v cups-pdf:/ -P "$ppd"
fi
lpadmin -h "$sock" -d "$queue"

# Where cups-pdf puts the files of a job by this user.
out=$(sed -n 's/^[[:space:]]*Out[[:space:]]\{1,\}//p' /etc/cups/cups-pdf.conf 2>/dev/null | tail -n 1)
[ -n "$out" ] || out='${HOME}/PDF'
user=$(id -un)
home=$(getent passwd "$user" | cut -d: -f6)
out=$(printf '%s' "$out" | sed "s|\${HOME}|$home|g; s|\${USER}|$user|g")

echo "socket=$sock"
echo "out=$out"
