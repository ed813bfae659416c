# Generates the bundled icon set (data/res/*.svg): 48x48, one outline colour, flat fills.
# The drawings are the program's own, free for any use (CC0); run: python3 scripts/draw-icons.py data/res
import os, sys
out = sys.argv[1]
O = '#2e3436'   # outline
def svg(body):
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="48" height="48" viewBox="0 0 48 48">\n'
            '<g stroke="%s" stroke-width="2" stroke-linejoin="round" stroke-linecap="round">\n%s</g>\n</svg>\n' % (O, body))

def calendar(extra=''):
    return ('<rect x="6" y="9" width="36" height="33" rx="3" fill="#ffffff"/>\n'
            '<path d="M6 12a3 3 0 0 1 3-3h30a3 3 0 0 1 3 3v7H6z" fill="#cc0000"/>\n'
            '<path d="M15 5v8M33 5v8" fill="none"/>\n'
            '<g stroke="none" fill="#555753">'
            '<rect x="11" y="23" width="5" height="4"/><rect x="19" y="23" width="5" height="4"/>'
            '<rect x="27" y="23" width="5" height="4"/><rect x="35" y="23" width="3" height="4"/>'
            '<rect x="11" y="31" width="5" height="4"/><rect x="19" y="31" width="5" height="4"/></g>\n' + extra)

def envelope(fill='#fce94f', extra=''):
    return ('<rect x="5" y="11" width="38" height="27" rx="2" fill="%s"/>\n'
            '<path d="M6 13l18 14 18-14" fill="none"/>\n' % fill + extra)

icons = {
 # the program's own mark: a stylised open book with a sun (calendar + notes)
 'tessarin': '<circle cx="24" cy="24" r="20" fill="#3465a4"/>\n'
             '<path d="M12 16c5-2 9-1 12 2 3-3 7-4 12-2v17c-5-2-9-1-12 2-3-3-7-4-12-2z" fill="#ffffff"/>\n'
             '<path d="M24 18v17" fill="none"/>',
 'calendar': calendar('<path d="M28 30l3 3 6-6" fill="none" stroke="#4e9a06" stroke-width="3"/>\n'),
 'address-book': '<rect x="9" y="5" width="30" height="38" rx="3" fill="#c17d11"/>\n'
                 '<path d="M9 12h-3M9 20h-3M9 28h-3M9 36h-3" fill="none"/>\n'
                 '<circle cx="24" cy="19" r="6" fill="#ffffff"/>\n'
                 '<path d="M14 36c0-7 4-10 10-10s10 3 10 10z" fill="#ffffff"/>',
 'notes': '<path d="M10 5h22l7 7v31H10z" fill="#ffffff"/>\n'
          '<path d="M32 5v7h7" fill="#d3d7cf"/>\n'
          '<path d="M15 18h18M15 24h18M15 30h18M15 36h11" fill="none" stroke="#729fcf"/>',
 'accounts': '<rect x="10" y="5" width="28" height="38" rx="3" fill="#d3d7cf"/>\n'
             '<rect x="14" y="9" width="20" height="8" fill="#8ae234"/>\n'
             '<g fill="#ffffff"><rect x="14" y="21" width="5" height="4"/><rect x="22" y="21" width="5" height="4"/>'
             '<rect x="30" y="21" width="4" height="4"/><rect x="14" y="29" width="5" height="4"/>'
             '<rect x="22" y="29" width="5" height="4"/><rect x="30" y="29" width="4" height="10"/>'
             '<rect x="14" y="36" width="13" height="3"/></g>',
 'stocks': '<rect x="5" y="7" width="38" height="34" rx="3" fill="#ffffff"/>\n'
          '<path d="M10 34l8-9 6 5 8-12 6 6" fill="none" stroke="#cc0000" stroke-width="3"/>\n'
          '<path d="M10 12v24h30" fill="none"/>',
 'mail': envelope(),
 'favorites': '<path d="M24 5l5.6 12.2 13.4 1.5-10 9 2.8 13.2L24 34.2l-11.8 6.7 2.8-13.2-10-9 13.4-1.5z" fill="#fce94f"/>',
 'task': '<path d="M24 6c-8 0-12 6-12 13v9l-5 6h34l-5-6v-9c0-7-4-13-12-13z" fill="#fcaf3e"/>\n'
             '<path d="M19 38a5 5 0 0 0 10 0z" fill="#fcaf3e"/>',
 'mail1': envelope('#fce94f', '<circle cx="38" cy="12" r="7" fill="#ef2929"/>'),
 'mail2': envelope('#fcaf3e', '<circle cx="38" cy="12" r="7" fill="#ef2929"/>'),
 'mail3': envelope('#ffffff', '<circle cx="38" cy="12" r="7" fill="#ef2929"/>'),
 'stock': '<rect x="5" y="7" width="38" height="34" rx="3" fill="#fcaf3e"/>\n'
                 '<path d="M10 34l8-9 6 5 8-12 6 6" fill="none" stroke="#cc0000" stroke-width="3"/>',
 'switch-user': '<circle cx="17" cy="15" r="7" fill="#729fcf"/><path d="M5 38c0-9 5-13 12-13s12 4 12 13z" fill="#729fcf"/>\n'
                '<circle cx="33" cy="17" r="6" fill="#8ae234"/><path d="M23 40c0-8 4-11 10-11s10 3 10 11z" fill="#8ae234"/>',
 'new-user': '<circle cx="20" cy="15" r="8" fill="#729fcf"/><path d="M6 40c0-10 6-14 14-14s14 4 14 14z" fill="#729fcf"/>\n'
             '<path d="M38 20v14M31 27h14" fill="none" stroke="#4e9a06" stroke-width="4"/>',
 'password': '<circle cx="16" cy="24" r="9" fill="#fce94f"/><circle cx="14" cy="24" r="3" fill="#ffffff"/>\n'
             '<path d="M25 24h18v6M37 24v5" fill="none" stroke-width="4"/>',
 'backup': '<rect x="6" y="28" width="36" height="13" rx="3" fill="#babdb6"/>\n'
           '<circle cx="36" cy="35" r="2" fill="#4e9a06"/>\n'
           '<path d="M24 5v18M16 15l8 8 8-8" fill="none" stroke="#3465a4" stroke-width="4"/>',
 'restore': '<rect x="6" y="28" width="36" height="13" rx="3" fill="#babdb6"/>\n'
            '<circle cx="36" cy="35" r="2" fill="#4e9a06"/>\n'
            '<path d="M24 23V5M16 13l8-8 8 8" fill="none" stroke="#3465a4" stroke-width="4"/>',
 'exit': '<path d="M8 6h20v36H8z" fill="#d3d7cf"/>\n'
         '<path d="M22 24h20M34 16l8 8-8 8" fill="none" stroke="#cc0000" stroke-width="4"/>',
 'close-all': '<rect x="5" y="10" width="30" height="24" rx="2" fill="#ffffff"/><rect x="13" y="16" width="30" height="24" rx="2" fill="#ffffff"/>\n'
              '<path d="M22 22l12 12M34 22l-12 12" fill="none" stroke="#cc0000" stroke-width="3"/>',
 'open-all': '<rect x="5" y="10" width="30" height="24" rx="2" fill="#ffffff"/><rect x="13" y="16" width="30" height="24" rx="2" fill="#ffffff"/>\n'
             '<path d="M13 21h30" fill="none" stroke="#3465a4" stroke-width="3"/>',
 'telephone': '<path d="M13 6l7 8-4 5c2 5 6 9 11 11l5-4 8 7-4 6C24 40 8 24 7 10z" fill="#73d216"/>',
 'zipcode': envelope('#ffffff', '<rect x="30" y="15" width="9" height="9" fill="#ef2929"/>\n'
            '<g stroke="none" fill="#2e3436"><rect x="9" y="31" width="3" height="4"/><rect x="14" y="31" width="3" height="4"/>'
            '<rect x="19" y="31" width="3" height="4"/><rect x="24" y="31" width="3" height="4"/></g>'),
 'sync-out': '<rect x="6" y="6" width="24" height="30" rx="2" fill="#ffffff"/>\n'
             '<path d="M22 30h20M34 22l8 8-8 8" fill="none" stroke="#3465a4" stroke-width="4"/>',
 'sync-in': '<rect x="18" y="6" width="24" height="30" rx="2" fill="#ffffff"/>\n'
            '<path d="M6 30h20M18 22l8 8-8 8" fill="none" stroke="#4e9a06" stroke-width="4"/>',
 'options': '<circle cx="24" cy="24" r="14" fill="#babdb6"/><circle cx="24" cy="24" r="5" fill="#ffffff"/>\n'
            '<path d="M24 4v8M24 36v8M4 24h8M36 24h8M10 10l6 6M32 32l6 6M38 10l-6 6M16 32l-6 6" fill="none" stroke-width="5"/>',
 'help': '<circle cx="24" cy="24" r="19" fill="#3465a4"/>\n'
         '<path d="M18 18a6 6 0 1 1 8 6c-2 1-2 2-2 5" fill="none" stroke="#ffffff" stroke-width="4"/>\n'
         '<circle cx="24" cy="35" r="2" fill="#ffffff" stroke="none"/>',
 'help-index': '<rect x="8" y="5" width="28" height="38" rx="2" fill="#729fcf"/>\n'
               '<path d="M14 13h16M14 20h16M14 27h10" fill="none" stroke="#ffffff" stroke-width="3"/>\n'
               '<rect x="36" y="10" width="6" height="8" fill="#fce94f"/><rect x="36" y="22" width="6" height="8" fill="#8ae234"/>',
 'find': '<circle cx="20" cy="20" r="12" fill="#ffffff"/>\n'
         '<path d="M29 29l12 12" fill="none" stroke-width="6"/>',
 'find-next': '<circle cx="18" cy="18" r="10" fill="#ffffff"/>\n'
              '<path d="M25 25l8 8" fill="none" stroke-width="5"/>\n'
              '<path d="M30 42l10-8-10-8z" fill="#3465a4"/>',
 'tip': '<path d="M24 5a12 12 0 0 0-7 22v6h14v-6a12 12 0 0 0-7-22z" fill="#fce94f"/>\n'
        '<path d="M18 37h12M19 42h10" fill="none"/>',
 'about': '<circle cx="24" cy="24" r="19" fill="#3465a4"/>\n'
          '<path d="M24 21v14" fill="none" stroke="#ffffff" stroke-width="4"/>\n'
          '<circle cx="24" cy="14" r="2.5" fill="#ffffff" stroke="none"/>',
 'cut': '<circle cx="14" cy="36" r="6" fill="#ffffff"/><circle cx="34" cy="36" r="6" fill="#ffffff"/>\n'
        '<path d="M18 31L34 6M30 31L14 6" fill="none" stroke-width="3"/>',
 'copy': '<rect x="6" y="6" width="22" height="28" rx="2" fill="#ffffff"/><rect x="20" y="14" width="22" height="28" rx="2" fill="#ffffff"/>',
 'paste': '<rect x="8" y="8" width="26" height="34" rx="2" fill="#c17d11"/><rect x="15" y="5" width="12" height="7" rx="2" fill="#d3d7cf"/>\n'
          '<rect x="22" y="18" width="20" height="26" rx="2" fill="#ffffff"/>',
 'select-all': '<rect x="6" y="6" width="36" height="36" fill="#729fcf" stroke-dasharray="4 3"/>\n'
               '<path d="M13 16h22M13 24h22M13 32h14" fill="none" stroke="#ffffff" stroke-width="3"/>',
 'undo': '<path d="M12 20h18a10 10 0 0 1 0 20H18" fill="none" stroke="#3465a4" stroke-width="5"/>\n'
         '<path d="M4 20l12-10v20z" fill="#3465a4"/>',
 'new-task': calendar('<path d="M30 31h10M35 26v10" fill="none" stroke="#4e9a06" stroke-width="3"/>\n'),
 'new-note': '<path d="M10 5h22l7 7v31H10z" fill="#ffffff"/>\n'
             '<path d="M15 18h18M15 24h12" fill="none" stroke="#729fcf"/>\n'
             '<path d="M30 34h10M35 29v10" fill="none" stroke="#4e9a06" stroke-width="3"/>',
 # the kinds of schedule items in the list grid
 'kind-appointment': '<circle cx="24" cy="24" r="18" fill="#ffffff"/>\n'
                     '<path d="M24 12v12l8 5" fill="none" stroke="#3465a4" stroke-width="3"/>',
 'kind-plan': '<path d="M12 43V6" fill="none" stroke-width="3"/>\n'
              '<path d="M12 7h26l-6 8 6 8H12z" fill="#73d216"/>',
 'kind-todo': '<rect x="7" y="7" width="34" height="34" rx="4" fill="#ffffff"/>\n'
              '<path d="M14 24l7 7 13-15" fill="none" stroke="#4e9a06" stroke-width="4"/>',
 'kind-holiday': '<path d="M24 4v5M24 39v5" fill="none"/>\n'
                 '<ellipse cx="24" cy="24" rx="15" ry="14" fill="#ef2929"/>\n'
                 '<path d="M17 11v26M31 11v26" fill="none" stroke="#fce94f"/>\n'
                 '<rect x="18" y="7" width="12" height="4" fill="#fce94f"/><rect x="18" y="37" width="12" height="4" fill="#fce94f"/>',
 'kind-match': '<path d="M14 6h20v10a10 10 0 0 1-20 0z" fill="#fce94f"/>\n'
               '<path d="M14 10H7c0 7 3 10 8 10M34 10h7c0 7-3 10-8 10" fill="none"/>\n'
               '<path d="M24 26v8M16 42h16l-2-8H18z" fill="#fcaf3e"/>',
 'show-hide': '<rect x="5" y="8" width="38" height="30" rx="2" fill="#ffffff"/><path d="M5 14h38" fill="none"/>\n'
              '<path d="M15 42h18" fill="none"/>',
}
for name, body in icons.items():
    with open(os.path.join(out, name + '.svg'), 'w') as f:
        f.write(svg(body))
print(len(icons))
