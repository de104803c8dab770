import { useEffect, useLayoutEffect, useRef, useState, type MouseEvent } from 'react';
import { useUiStore, type ContextMenuItem, type ContextMenuRequest } from '../../core/uiStore';
import { placeMenu } from './placeMenu';

/** The page's one right-click menu: shows the request held in the UI store at the pointer. */
export function ContextMenu() {
  const request = useUiStore((s) => s.contextMenu);
  return request ? <OpenMenu request={request} /> : null;
}

function OpenMenu({ request }: { request: ContextMenuRequest }) {
  const close = useUiStore((s) => s.closeContextMenu);
  const menuRef = useRef<HTMLDivElement>(null);
  const [pos, setPos] = useState({ x: request.x, y: request.y });

  // Measured at its natural size before it is painted, then kept inside the window.
  useLayoutEffect(() => {
    const el = menuRef.current;
    if (!el) return;
    el.style.left = `${request.x}px`;
    el.style.top = `${request.y}px`;
    const box = el.getBoundingClientRect();
    setPos(
      placeMenu({
        x: request.x,
        y: request.y,
        width: box.width,
        height: box.height,
        viewportWidth: window.innerWidth,
        viewportHeight: window.innerHeight,
      }),
    );
  }, [request, request.x, request.y, request.items.length]);

  useEffect(() => {
    const onKeyDown = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopImmediatePropagation();
      close();
    };
    window.addEventListener('keydown', onKeyDown, true);
    window.addEventListener('resize', close);
    window.addEventListener('scroll', close, true);
    return () => {
      window.removeEventListener('keydown', onKeyDown, true);
      window.removeEventListener('resize', close);
      window.removeEventListener('scroll', close, true);
    };
  }, [close]);

  const choose = (item: ContextMenuItem) => {
    if (item.disabled) return;
    close();
    item.onSelect();
  };

  const outside = (e: MouseEvent) => {
    if (e.target !== e.currentTarget) return;
    e.preventDefault();
    close();
  };

  return (
    <div data-testid="context-menu-layer" className="fixed inset-0 z-[300]" onMouseDown={outside} onContextMenu={outside}>
      <div
        ref={menuRef}
        role="menu"
        aria-label={request.title || 'Context menu'}
        data-testid="context-menu"
        onContextMenu={(e) => e.preventDefault()}
        style={{ left: pos.x, top: pos.y }}
        className="fixed w-max max-w-[360px] min-w-[220px] overflow-hidden rounded-xl border border-zinc-200 bg-white py-1 shadow-xl dark:border-zinc-800 dark:bg-zinc-900"
      >
        {request.title && (
          <div className="mb-1 border-b border-zinc-200 px-3 pt-1 pb-1.5 text-[10px] font-semibold tracking-wider text-zinc-500 uppercase dark:border-zinc-800">
            {request.title}
          </div>
        )}
        {request.items.map((item) => (
          <button
            key={item.id}
            type="button"
            role="menuitem"
            disabled={item.disabled}
            onClick={() => choose(item)}
            className={
              'flex w-full items-center gap-3 px-3 py-1.5 text-left text-sm transition-colors ' +
              (item.disabled
                ? 'cursor-not-allowed text-zinc-400 dark:text-zinc-600'
                : item.destructive
                  ? 'text-red-600 hover:bg-red-500/10 dark:text-red-400'
                  : 'hover:bg-zinc-100 dark:hover:bg-zinc-800')
            }
          >
            <span className="min-w-0 flex-1 truncate">{item.label}</span>
            {item.shortcut && <span className="shrink-0 font-mono text-[11px] text-zinc-400">{item.shortcut}</span>}
          </button>
        ))}
      </div>
    </div>
  );
}
