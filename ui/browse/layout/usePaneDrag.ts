import { useCallback, useEffect, useRef, useState, type MouseEvent as ReactMouseEvent } from 'react';
import { draggedPaneWidth } from './paneWidth';

/**
 * Dragging the separator: every move sets the width from the width and the
 * pointer at the press. A release anywhere, the window losing focus, or the
 * layout going away ends the drag and gives the body back its selection and
 * cursor.
 */
export function usePaneDrag(width: number, setWidth: (width: number) => void) {
  const [dragging, setDragging] = useState(false);
  const stop = useRef<(() => void) | null>(null);

  useEffect(() => () => stop.current?.(), []);

  const onMouseDown = useCallback(
    (e: ReactMouseEvent) => {
      if (e.button !== 0) return;
      e.preventDefault();
      stop.current?.();
      const startX = e.clientX;
      const startWidth = width;
      const body = document.body.style;
      const before = { userSelect: body.userSelect, cursor: body.cursor };
      body.userSelect = 'none';
      body.cursor = 'col-resize';
      const onMove = (m: MouseEvent) => setWidth(draggedPaneWidth(startWidth, startX, m.clientX));
      const end = () => {
        window.removeEventListener('mousemove', onMove);
        window.removeEventListener('mouseup', end);
        window.removeEventListener('blur', end);
        body.userSelect = before.userSelect;
        body.cursor = before.cursor;
        stop.current = null;
        setDragging(false);
      };
      window.addEventListener('mousemove', onMove);
      window.addEventListener('mouseup', end);
      window.addEventListener('blur', end);
      stop.current = end;
      setDragging(true);
    },
    [width, setWidth],
  );

  return { dragging, onMouseDown };
}
