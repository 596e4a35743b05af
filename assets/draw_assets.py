# Draws the client's icon set and logos as SVG (24 px grid, rounded 2 px strokes) and writes korvane.qrc.
# Run from anywhere: python3 assets/draw_assets.py
import math, os
out = os.path.dirname(os.path.abspath(__file__))
HEAD = '<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24">\n'
STROKE = '<g fill="none" stroke="#000" stroke-width="2" stroke-linecap="round" stroke-linejoin="round">\n'
FILL = '<g fill="#000" stroke="#000" stroke-width="1.5" stroke-linejoin="round" fill-rule="evenodd">\n'

def svg(name, stroke='', fill=''):
    body = HEAD
    if fill:
        body += FILL + fill + '</g>\n'
    if stroke:
        body += STROKE + stroke + '</g>\n'
    body += '</svg>\n'
    open(f'{out}/icons/{name}.svg', 'w').write(body)

def p(d, extra=''):
    return f'  <path d="{d}"{extra}/>\n'
def c(cx, cy, r):
    return f'  <circle cx="{cx}" cy="{cy}" r="{r}"/>\n'
def dot(x, y):
    return p(f'M{x} {y}h0.01')

def rrect(x, y, w, h, r):
    return (f'M{x+r} {y}H{x+w-r}A{r} {r} 0 0 1 {x+w} {y+r}V{y+h-r}A{r} {r} 0 0 1 {x+w-r} {y+h}'
            f'H{x+r}A{r} {r} 0 0 1 {x} {y+h-r}V{y+r}A{r} {r} 0 0 1 {x+r} {y}Z')
def circ(cx, cy, r):
    return f'M{cx-r} {cy}A{r} {r} 0 1 0 {cx+r} {cy}A{r} {r} 0 1 0 {cx-r} {cy}Z'

shield = 'M12 3L19 6V11.5C19 16 16 19.5 12 21C8 19.5 5 16 5 11.5V6Z'
svg('shield', stroke=p(shield) + p('M9 12l2 2 4-4.5'))
svg('shield_filled', fill=p(shield))

svg('server', stroke=p(rrect(3, 4, 18, 7, 2)) + p(rrect(3, 13, 18, 7, 2)) + dot(7, 7.5) + dot(7, 16.5) + p('M11 7.5H17') + p('M11 16.5H17'))
holes = circ(7, 7.5, 1.2) + circ(7, 16.5, 1.2) + rrect(10.5, 6.8, 6.5, 1.4, 0.7) + rrect(10.5, 15.8, 6.5, 1.4, 0.7)
svg('server_filled', fill=p(rrect(3, 4, 18, 7, 2) + rrect(3, 13, 18, 7, 2) + holes))

body = 'M4 21C4 17 7.5 14 12 14C16.5 14 20 17 20 21'
svg('person', stroke=c(12, 8, 4) + p(body))
svg('person_filled', fill=c(12, 8, 4) + p(body + 'Z'))

svg('box', stroke=p('M12 3L20 7.5V16.5L12 21L4 16.5V7.5Z') + p('M4 7.5L12 12L20 7.5') + p('M12 12V21'))
svg('box_filled', fill=p('M12 3.6L19 7.5L12 11.3L5 7.5Z') + p('M4.3 9L11.2 12.8V20.3L4.3 16.5Z') + p('M19.7 9L12.8 12.8V20.3L19.7 16.5Z'))

bell = 'M6 16V11C6 7.7 8.7 5 12 5C15.3 5 18 7.7 18 11V16L19.5 18H4.5Z'
clapper = 'M10 21C10.5 21.6 11.2 22 12 22C12.8 22 13.5 21.6 14 21'
svg('bell', stroke=p(bell) + p(clapper) + p('M12 3V5'))
svg('bell_filled', fill=p(bell) + p('M10 19.8H14C14 20.9 13.1 21.8 12 21.8C10.9 21.8 10 20.9 10 19.8Z'), stroke=p('M12 3V5'))
svg('bell_off', stroke=p('M8.5 5.9C9.5 5.3 10.7 5 12 5C15.3 5 18 7.7 18 11V14.5') + p('M6.2 9.3C6.1 9.9 6 10.4 6 11V16L4.5 18H18') + p(clapper) + p('M12 3V5') + p('M3 3L21 21'))

def gear_path(teeth=8, ro=10.5, ri=7.8, cx=12, cy=12):
    # Each tooth: a flank from the rim out to its flat top; a tooth is about as wide as the gap after it.
    pts = []
    for i in range(teeth):
        a = math.radians(i * 360 / teeth - 90)
        for degrees, r in ((-15, ri), (-9, ro), (9, ro), (15, ri)):
            d = math.radians(degrees)
            pts.append((cx + r * math.cos(a + d), cy + r * math.sin(a + d)))
    return 'M' + 'L'.join(f'{x:.2f} {y:.2f}' for x, y in pts) + 'Z'
svg('gear', stroke=p(gear_path()) + c(12, 12, 3))
svg('gear_filled', fill=p(gear_path() + circ(12, 12, 3.2)))

svg('power', stroke=p('M12 3V12') + p('M7.05 6.05A7 7 0 1 0 16.95 6.05'))
svg('chevron_left', stroke=p('M15 6L9 12L15 18'))
svg('chevron_right', stroke=p('M9 6L15 12L9 18'))
svg('chevron_down', stroke=p('M6 9L12 15L18 9'))
svg('chevron_up', stroke=p('M6 15L12 9L18 15'))
svg('search', stroke=c(11, 11, 6.5) + p('M16 16L20.5 20.5'))
svg('refresh', stroke=p('M4 12A8 8 0 0 1 18 6.7') + p('M18.5 3V7H14.5') + p('M20 12A8 8 0 0 1 6 17.3') + p('M5.5 21V17H9.5'))
svg('close', stroke=p('M6 6L18 18M18 6L6 18'))
svg('lock', stroke=p(rrect(5, 11, 14, 10, 2)) + p('M8 11V7.5C8 5.3 9.8 3.5 12 3.5C14.2 3.5 16 5.3 16 7.5V11') + p('M12 15V17'))
svg('fingerprint', stroke=p('M4.5 9.5C6 5.5 9 3.5 12 3.5C15 3.5 18 5.5 19.5 9.5')
    + p('M7 19C6.2 17 6 15 6 13C6 9.7 8.7 7 12 7C15.3 7 18 9.7 18 13V14')
    + p('M10 20.5C9.3 18.5 9 16.5 9 13.5C9 11.8 10.3 10.5 12 10.5C13.7 10.5 15 11.8 15 13.5C15 15.5 15.5 17.5 16.5 19.5')
    + p('M12 13.5C12 16.5 12.6 19 13.5 21'))
eye = 'M2.5 12C4.5 7.5 8 5 12 5C16 5 19.5 7.5 21.5 12C19.5 16.5 16 19 12 19C8 19 4.5 16.5 2.5 12Z'
svg('eye', stroke=p(eye) + c(12, 12, 3))
svg('eye_off', stroke=p(eye) + c(12, 12, 3) + p('M3 3L21 21'))
svg('check_circle', stroke=c(12, 12, 9) + p('M8 12.5L11 15.5L16.5 9.5'))
svg('check', stroke=p('M5 12.5L10 17.5L19 7.5'))
svg('info', stroke=c(12, 12, 9) + p('M12 11V16.5') + dot(12, 7.8))
svg('error', stroke=c(12, 12, 9) + p('M12 7.5V13') + dot(12, 16.3))
svg('warning', stroke=p('M12 3.5L21.5 20H2.5Z') + p('M12 10V14') + dot(12, 17))
svg('copy', stroke=p(rrect(8, 8, 12, 12, 2)) + p('M16 8V6C16 4.9 15.1 4 14 4H6C4.9 4 4 4.9 4 6V14C4 15.1 4.9 16 6 16H8'))
svg('download', stroke=p('M12 4V15') + p('M7 10.5L12 15.5L17 10.5') + p('M5 20H19'))
svg('timer', stroke=c(12, 13.5, 7.5) + p('M12 13.5V9.5') + p('M10 2.5H14') + p('M18.3 6.2L19.6 4.9'))
svg('globe', stroke=c(12, 12, 9) + '  <ellipse cx="12" cy="12" rx="4" ry="9"/>\n' + p('M3 12H21'))
svg('phone', stroke=p(rrect(6.5, 2.5, 11, 19, 2.5)) + p('M11 18.5H13'))
svg('add_circle', stroke=c(12, 12, 9) + p('M12 8V16M8 12H16'))
svg('block', stroke=c(12, 12, 9) + p('M5.6 5.6L18.4 18.4'))
svg('camera', stroke=p('M3 8.5C3 7.4 3.9 6.5 5 6.5H7.5L9 4.5H15L16.5 6.5H19C20.1 6.5 21 7.4 21 8.5V18C21 19.1 20.1 20 19 20H5C3.9 20 3 19.1 3 18Z') + c(12, 13, 3.5))
svg('lightning', stroke=p('M13 2.5L5 13.5H11.5L10.5 21.5L19 10H12.5Z'))
svg('flag', stroke=p('M5 21V4') + p('M5 4.5C7 3.5 9 3.5 11 4.5C13 5.5 15 5.5 19 4.5V13.5C15 14.5 13 14.5 11 13.5C9 12.5 7 12.5 5 13.5'))
svg('arrow_back', stroke=p('M19 12H5') + p('M11 6L5 12L11 18'))

# Logos: the mark is a teal rounded square holding a white shield with a K cut from two strokes.
def mark(x, y, s, radius=0.22):
    k = s / 64
    def T(v): return f'{v * k:.2f}'
    g = f'<g transform="translate({x} {y})">\n'
    g += f'  <rect width="{s}" height="{s}" rx="{s * radius:.2f}" fill="url(#korvaneGradient)"/>\n'
    g += (f'  <path d="M{T(32)} {T(12)}L{T(49)} {T(18.5)}V{T(31)}C{T(49)} {T(41.5)} {T(42)} {T(49.5)} {T(32)} {T(53)}'
          f'C{T(22)} {T(49.5)} {T(15)} {T(41.5)} {T(15)} {T(31)}V{T(18.5)}Z" fill="#FFFFFF"/>\n')
    g += (f'  <g fill="none" stroke="#2FA8A0" stroke-width="{T(5)}" stroke-linecap="round" stroke-linejoin="round">'
          f'<path d="M{T(26)} {T(22)}V{T(43)}"/><path d="M{T(38.5)} {T(22)}L{T(27)} {T(33)}L{T(38.5)} {T(43)}"/></g>\n')
    return g + '</g>\n'
GRAD = ('<defs><linearGradient id="korvaneGradient" x1="0" y1="0" x2="1" y2="1">'
        '<stop offset="0" stop-color="#4FD8CF"/><stop offset="1" stop-color="#2FA8A0"/></linearGradient></defs>\n')

def logo(name, w, h, content):
    open(f'{out}/images/{name}.svg', 'w').write(
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n' + GRAD + content + '</svg>\n')

logo('korvanelogo', 64, 64, mark(0, 0, 64))
logo('korvane_window', 256, 256, mark(8, 8, 240, 0.2))
def wordmark(textColour, accentColour):
    return (mark(0, 0, 48) +
            f'<text x="60" y="34" font-family="Outfit, Arial, sans-serif" font-size="26" font-weight="700" fill="{textColour}">Korvane'
            f'<tspan fill="{accentColour}">VPN</tspan></text>\n')
# The light wordmark also stands on the splash's teal, where the accent itself would vanish: a deep teal reads on
# both that and white.
logo('korvanelight', 264, 48, wordmark('#1E1E1E', '#134E4A'))
logo('korvanedark', 264, 48, wordmark('#FFFFFF', '#38C6BE'))

files = sorted(os.listdir(f'{out}/icons'))
qrc = '<RCC>\n  <qresource prefix="/">\n'
qrc += ''.join(f'    <file>icons/{f}</file>\n' for f in files)
qrc += ''.join(f'    <file>images/{f}</file>\n' for f in sorted(os.listdir(f'{out}/images')))
qrc += '  </qresource>\n</RCC>\n'
open(f'{out}/korvane.qrc', 'w').write(qrc)
print(len(files), 'icons')
