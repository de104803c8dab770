import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { draggedPaneWidth } from './paneWidth';

// WebKit still knows text selection only by its prefixed name.
const bodyDragProperties = ['user-select', '-webkit-user-select', 'cursor'] as const;

/**
 * Dragging the separator: every move sets the width from the width and the
 * pointer at the press. The width at the press is the one on screen when the
 * pane gave way to the thread beside it (`shownWidth`), so the pane moves
 * with the pointer from the first move. A release anywhere, the window losing focus, or the
 * layout going away ends the drag and gives the body back its selection and
 * cursor.
 */
export function usePaneDrag(width: number, setWidth: (width: number) => void, shownWidth?: () => number | undefined) {
  const [dragging, setDragging] = useState(false);
  const stop = useRef<(() => void) | null>(null);

  useEffect(() => () => stop.current?.(), []);

  const onMouseDown = useCallback(
    (e: ReactMouseEvent) => {
      // Any mouse button starts a drag; the release of any ends it.
      e.preventDefault();
      stop.current?.();
      const startX = e.clientX;
      const shown = shownWidth?.();
      const startWidth = shown && shown > 0 && shown < width ? Math.round(shown) : width;
      const body = document.body.style;
      const before = bodyDragProperties.map((name) => [name, body.getPropertyValue(name)] as const);
      for (const name of bodyDragProperties) body.setProperty(name, name === 'cursor' ? 'col-resize' : 'none');
      const onMove = (m: MouseEvent) => setWidth(draggedPaneWidth(startWidth, startX, m.clientX));
      const end = () => {
        window.removeEventListener('mousemove', onMove);
        window.removeEventListener('mouseup', end);
        window.removeEventListener('blur', end);
        for (const [name, value] of before) {
          if (value) body.setProperty(name, value);
          else body.removeProperty(name);
        }
        stop.current = null;
        setDragging(false);
      };
      window.addEventListener('mousemove', onMove);
      window.addEventListener('mouseup', end);
      window.addEventListener('blur', end);
      stop.current = end;
      setDragging(true);
    },
    [width, setWidth, shownWidth],
  );

  return { dragging, onMouseDown };
}
